#include "authoring/settings_steps.h"

#include <gtest/gtest.h>

#include "script_check.h"
#include "test_support.h"

namespace kestrova::testing {
namespace {

}  // namespace
}  // namespace kestrova::testing
