#include "authoring/wizard/wizard_page1_model.h"

#include "authoring/steps/step_id.h"
#include "authoring/wizard/wizard_shared.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/run/script_file.h"

namespace kestrova {

namespace {

const char* FieldName(HeaderField field) {
  switch (field) {
    case kHeaderAuthor:
      return "Author";
    case kHeaderTitle:
      return "Title";
    case kHeaderDescription:
      break;
  }
  return "Description";
}

// The first header comment that would not come back from a saved script:
// the writer refuses such a line, and the operator's work would be lost
// only then, at Save.
bool FindOverlongComment(const WizardAnswers::General& texts, HeaderField* field) {
  for (const HeaderComment& comment : ScriptHeaderComments(texts)) {
    StepListBuilder builder;
    builder.AppendText(kComment, comment.text);
    if (!StepFitsOnLine(*builder.steps().head())) {
      *field = comment.field;
      return true;
    }
  }
  return false;
}

}  // namespace

bool WizardPage1Model::Next(HeaderField* refused) {
  HeaderField field{};
  if (FindOverlongComment({author, title, description}, &field)) {
    ShowMessageDetail(kStrKestrova, kStrWizardCommentTooLong, FieldName(field));
    if (refused) *refused = field;
    return false;
  }
  if (visited && TheWizardDefaults().source != defaults_source) WarnPagesNotReinitialised();
  TheWizardDefaults().source = defaults_source;
  visited = 1;
  return true;
}

}  // namespace kestrova
