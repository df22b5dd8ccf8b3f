/*
 * Declares StepListBuilderTest, an empty fixture that reuses everything ParserTest sets up.
 */
#include "authoring/step_list_builder.h"

#include <gtest/gtest.h>

#include "script_check.h"
#include "test_support.h"

namespace kestrova::testing {
namespace {

class StepListBuilderTest : public ParserTest {};

}  // namespace
}  // namespace kestrova::testing
