// Finding the run's variables: parameters, then returns, then locals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "variables.h"

namespace kxodbc {
namespace {

using testing::Param;
using testing::Return;

// Both parameters are named "a", and so is a return. Find gives the first parameter, and
// FindOrMake of a known name makes no local, as local_count still at 0 shows.
TEST(RunVariables, FoundInTheOrderParametersReturnsLocals) {
  std::vector<OD_Variable> params = {Param("a", int32_t{1}), Param("a", int32_t{2})};
  std::vector<OD_Variable> returns = {Return("a", OD_TYPE_STRING), Return("b", OD_TYPE_REAL)};
  RunVariables variables(params, returns);

  EXPECT_EQ(variables.Find("a").variable, &params[0]);
  EXPECT_EQ(variables.Find("a").kind, VariableKind::kParameter);
  EXPECT_EQ(variables.FindOrMake("b").variable, &returns[1]);
  EXPECT_EQ(variables.FindOrMake("b").kind, VariableKind::kReturn);
  EXPECT_FALSE(variables.Find("B")) << "names are case-sensitive";
  EXPECT_FALSE(variables.Find("c"));
  EXPECT_EQ(variables.local_count(), 0u);

  // A newly made local starts untyped, without a value and without a string buffer.
  const FoundVariable c = variables.FindOrMake("c");
  ASSERT_TRUE(c);
  EXPECT_EQ(c.kind, VariableKind::kLocal);
  EXPECT_EQ(NameOf(*c.variable), "c");
  EXPECT_EQ(c.variable->untyped, 1);
  EXPECT_EQ(c.variable->has_value, 0);
  EXPECT_EQ(c.variable->string_value, nullptr);

  // A local handed to a statement stays where it is while more are made.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(variables.FindOrMake("v" + std::to_string(i)));
  // The 1000 locals made after "c" leave its address unchanged, since a deque never moves its
  // elements on a push at the back.
  EXPECT_EQ(variables.Find("c").variable, c.variable);
  EXPECT_EQ(variables.local_count(), 1001u);

  // A name one longer than OD_NAME_MAX is refused; one of exactly OD_NAME_MAX is made.
  EXPECT_FALSE(variables.FindOrMake(std::string(OD_NAME_MAX + 1, 'n')));
  EXPECT_TRUE(variables.FindOrMake(std::string(OD_NAME_MAX, 'n')));
}

TEST(RunVariables, StringsAreStoredWithTheirLengthPlusOne) {
  std::vector<OD_Variable> returns = {Return("s", OD_TYPE_STRING)};
  ASSERT_TRUE(StoreString(&returns[0], "abcdef"));
  EXPECT_EQ(returns[0].buffer_size, 7);
  ASSERT_TRUE(StoreString(&returns[0], ""));
  // The empty text still takes one byte, for its terminator.
  EXPECT_EQ(returns[0].buffer_size, 1);
  EXPECT_EQ(StringOf(returns[0]), "");
  ASSERT_TRUE(StoreString(&returns[0], "xy"));
  EXPECT_EQ(StringOf(returns[0]), "xy");
  // These returns belong to the test, not to a RunVariables, so their buffers are freed here.
  testing::FreeStrings(returns);
}

}  // namespace
}  // namespace kxodbc
