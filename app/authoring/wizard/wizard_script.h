// The new script the wizard makes on Finish: the header comments, the
// settings, the call section with one block per traffic channel, and the
// GPRS section, from the answers alone.
//
// The pages check their texts before Finish; a text that its parser still
// refuses here (a page that checks nothing) shows the parser's box and its
// step is left out (for an RxLEV sweep text, the whole sweep); the rest of
// the script is built all the same, and every loop ends.
#pragma once

#include <string>
#include <vector>

#include "authoring/steps/step_list_builder.h"
#include "authoring/wizard/wizard_answers.h"
#include "core/run/script_step.h"

namespace kestrova {

// The texts of the header's comment steps: author, title and the
// description cut at each line end (CR LF or a bare LF); empty texts give
// no step.
enum HeaderField { kHeaderAuthor, kHeaderTitle, kHeaderDescription };
struct HeaderComment {
  HeaderField field;
  std::string text;
};
std::vector<HeaderComment> ScriptHeaderComments(const WizardAnswers::General& page1);

// The comment steps of the header.
void WriteScriptHeader(StepListBuilder& builder, const WizardAnswers& answers);

// The whole script.
ScriptStepList BuildWizardSteps(const WizardAnswers& answers);

// The channel and power-level positions the selection grids name: First,
// Mid, Last or none (-1), the first rule that matches winning.
int ChannelPosition(int index, int count);
int PowerLevelPosition(int index, const std::vector<int>& levels);

}  // namespace kestrova
