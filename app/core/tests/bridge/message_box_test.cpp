// The message-box helpers and their test mode.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

// Both ids are looked up in the string table: 27462 gives the question and kStrKestrova gives the
// caption. The scripted kIdNo is returned instead of the default button.
TEST(MessageBox, ShowMessageLoadsBothTexts) {
  MessageBoxRecorder boxes;
  boxes.Answer({kIdNo});
  int answer = ShowMessage(27462, kStrKestrova, kMbYesNo | kMbIconExclamation | kMbDefButton2, 0);
  EXPECT_EQ(answer, kIdNo);
  RecordedBox box = boxes.last();
  EXPECT_EQ(box.caption, "Kestrova");
  EXPECT_EQ(box.text, "Are you sure you wish to clear all data for this mobile ?");
  EXPECT_EQ(box.flags, kMbYesNo | kMbIconExclamation | kMbDefButton2);
  EXPECT_EQ(box.help_id, 0);
  EXPECT_TRUE(box.scripted);
}

// The text is used as given and is not looked up. The stored flags equal kMbHelp alone, so kMbOk
// adds no bits.
TEST(MessageBox, ShowMessageTextKeepsTheTextAndCarriesTheHelpId) {
  MessageBoxRecorder boxes;
  ShowMessageText("Free text", kStrKestrova, kMbOk | kMbHelp, 905);
  EXPECT_EQ(boxes.last().text, "Free text");
  EXPECT_EQ(boxes.last().flags, kMbHelp);
  EXPECT_EQ(boxes.last().help_id, 905);
}

// The detail follows the ":- " marker. With a null detail, the text of 27412 stands alone and
// keeps its trailing space. The first id becomes the caption, and the flags are fixed to the
// exclamation icon.
TEST(MessageBox, DetailFollowsTheTextAfterItsMarker) {
  MessageBoxRecorder boxes;
  ShowMessageDetail(kStrSyntaxError, 27412, "/tmp/x.seq");
  ShowMessageDetail(kStrSyntaxError, 27412, nullptr);
  auto recorded = boxes.boxes();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].text, "No such file: :- /tmp/x.seq");
  EXPECT_EQ(recorded[0].caption, "Syntax Error ...");
  EXPECT_EQ(recorded[0].flags, kMbIconExclamation);
  EXPECT_EQ(recorded[1].text, "No such file: ");
}

// Error 0 adds nothing. A nonzero code is looked up with GetErrorString and joined with " - ", so
// the expected text is built from the library's own string.
TEST(MessageBox, TestSetErrorAppendsTheLibraryText) {
  MessageBoxRecorder boxes;
  ShowTestSetError(28504, 0);
  EXPECT_EQ(boxes.last().text, "Error setting RF Cable gain/loss") << "no \" - \" for error 0";
  char library_text[CDLIB_ERROR_TEXT_BYTES] = {};
  GetErrorString(30, library_text);
  ASSERT_NE(library_text[0], '\0');
  ShowTestSetError(28504, 30);
  EXPECT_EQ(boxes.last().text, std::string("Error setting RF Cable gain/loss - ") + library_text);
  EXPECT_EQ(boxes.last().caption, "Kestrova");
  EXPECT_EQ(boxes.last().flags, kMbIconExclamation);
  EXPECT_EQ(boxes.last().help_id, 0);
}

// FirstButton gives the style's leftmost button. DefaultButton follows the DefButton bits and
// falls back to the first button when the style has no such button, as YesNo with DefButton3
// giving kIdYes shows.
TEST(MessageBox, ButtonRules) {
  struct Case {
    int flags, first, def;
  };
  const Case kCases[] = {
      {kMbOk, kIdOk, kIdOk},
      {kMbOkCancel | kMbDefButton2, kIdOk, kIdCancel},
      {kMbAbortRetryIgnore | kMbDefButton3, kIdAbort, kIdIgnore},
      {kMbYesNoCancel, kIdYes, kIdYes},
      {kMbYesNo | kMbDefButton2 | kMbIconQuestion, kIdYes, kIdNo},
      {kMbRetryCancel, kIdRetry, kIdRetry},
      {kMbYesNo | kMbDefButton3, kIdYes, kIdYes},  // no third button
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(FirstButton(c.flags), c.first);
    EXPECT_EQ(DefaultButton(c.flags), c.def);
  }
}

// Scripted answers are used in order, one per box. Once they run out, the default button answers
// and the box is marked unscripted: YesNo with DefButton2 gives kIdNo.
TEST(MessageBoxRecorder, AnswersFromTheScriptThenWithTheDefaultButton) {
  MessageBoxRecorder boxes;
  boxes.Answer({kIdRetry, kIdCancel});
  EXPECT_EQ(ShowMessageBox("a", "c", kMbRetryCancel, 0), kIdRetry);
  EXPECT_EQ(boxes.pending_answers(), 1u);
  EXPECT_EQ(ShowMessageBox("b", "c", kMbRetryCancel, 0), kIdCancel);
  EXPECT_EQ(ShowMessageBox("c", "c", kMbYesNo | kMbDefButton2, 0), kIdNo);
  auto recorded = boxes.boxes();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_TRUE(recorded[1].scripted);
  EXPECT_FALSE(recorded[2].scripted);
  EXPECT_EQ(recorded[2].answer, kIdNo);
}

// Recorders nest like a stack: each installs itself as the sink and restores the one it replaced.
// With no sink at all, YesNo returns kIdYes at once.
TEST(MessageBoxRecorder, RestoresThePreviousSink) {
  EXPECT_EQ(GetMessageBoxSink(), nullptr);
  {
    MessageBoxRecorder outer;
    {
      MessageBoxRecorder inner;
      EXPECT_EQ(GetMessageBoxSink(), &inner);
      ShowMessageBox("x", "y", kMbOk, 0);
      EXPECT_EQ(outer.count(), 0u);
    }
    EXPECT_EQ(GetMessageBoxSink(), &outer);
  }
  EXPECT_EQ(GetMessageBoxSink(), nullptr);
  EXPECT_EQ(ShowMessageBox("no sink", "y", kMbYesNo, 0), kIdYes) << "answered, never blocks";
}

// Four threads each show 50 boxes, so exactly 200 records must arrive. Each must carry the
// looked-up text, so no box may be lost or mixed up under concurrency.
TEST(MessageBoxRecorder, RecordsBoxesFromSeveralThreads) {
  MessageBoxRecorder boxes;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) ShowMessage(27403, kStrKestrova, kMbOk, 0);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(boxes.count(), 200u);
  for (const RecordedBox& b : boxes.boxes()) ASSERT_EQ(b.text, "Repair Alarm timed out.");
}

}  // namespace
}  // namespace kestrova
