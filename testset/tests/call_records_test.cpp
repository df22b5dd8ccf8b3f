// The call-processing operations without a wait: routed to the back end in
// use, and the records copied into the caller's storage within its buffer
// sizes.
#include <cstring>
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "scripted_backend.h"
#include "settings_fixture.h"

namespace cdlib {
namespace {

// A scripted test head: each override either returns fixed data or keeps what it was given in a
// public field for the tests to read. The made_ and dialled_ fields used further down belong to
// ScriptedBackend.
class RecordsBackend : public ScriptedBackend {
 public:
  RecordsBackend() : ScriptedBackend(BackendKind::kHead) {}

  // The record is filled even when state_result_ reports a failure, so the test can see whether
  // the library keeps a failed read from reaching the caller.
  TestSetError GetProtocolState(ProtocolStateRecord* report) override {
    *report = {kStateGprsTest, 28, 5, 1, 1, 1};
    return state_result_;
  }
  // The 200-byte text and 60-byte destination are longer than the caller's buffers in the test
  // below, so any cut shows up in the copied strings.
  TestSetError GetMoSmsData(MoSmsRecord* sms) override {
    sms->text = std::string(200, 't');
    sms->length = 200;
    sms->coding = 2;
    sms->destination = std::string(60, '7');
    sms->validity_format = 1;
    sms->validity = {-1, -1, 1, 2, 3, 4, -1, -1, 0};
    return TS_OK;
  }
  TestSetError GetMoSmsData2(MoSmsBlock* block) override {
    block->a = 4;
    block->b = 9;
    // Byte i holds i + 1, so the last byte equals the block size. That lets the test prove the
    // copy ran to the end and no further.
    for (size_t i = 0; i < block->data.size(); ++i) block->data[i] = static_cast<uint8_t>(i + 1);
    return TS_OK;
  }
  TestSetError SetMtSmsStatusInfo(const MtSmsStatusRecord& info) override {
    status_info_ = info;
    return TS_OK;
  }
  TestSetError StartMtSms(std::string_view text) override {
    started_text_ = std::string(text);
    return TS_OK;
  }
  // The mode is kept and an error is still returned. This shows that the call reached the back end
  // and that its error comes back to the caller unchanged.
  TestSetError SetProtocolMode(int mode) override {
    mode_ = mode;
    return TS_ERR_NOT_ON_CONTROL_CHANNEL;
  }
  TestSetError SpeechQual() override { return TS_ERR_NOT_ON_TRAFFIC_CHANNEL; }

  // Tests set this to make GetProtocolState fail with a chosen error.
  TestSetError state_result_ = TS_OK;
  MtSmsStatusRecord status_info_;
  std::string started_text_;
  int mode_ = -1;
};

// use_head_ is declared after head_, so it is built after the back end exists and destroyed before
// it. The override is therefore lifted while head_ is still alive.
class CallRecordsTest : public SettingsTest {
 protected:
  RecordsBackend head_;
  ScopedBackendOverride use_head_{BackendKind::kHead, &head_};
};

TEST_F(CallRecordsTest, ProtocolStateWithAndWithoutTheAttachedFlag) {
  int state = 0, event = 0, detail = 0, no_bursts = 0, registered = 0, attached = 0;
  ASSERT_EQ(GetProtocolStateGprs(&state, &event, &detail, &no_bursts, &registered, &attached),
            TS_OK);
  EXPECT_EQ(state, PS_GPRS_TEST);
  EXPECT_EQ(event, 28);
  EXPECT_EQ(detail, 5);
  EXPECT_EQ(no_bursts, 1);
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(attached, 1);
  state = 0;
  // The state output alone is enough here; the other outputs may be null.
  ASSERT_EQ(GetProtocolState(&state, nullptr, nullptr, nullptr, nullptr), TS_OK);
  EXPECT_EQ(state, PS_GPRS_TEST);
  // A failed read writes nothing.
  head_.state_result_ = TS_ERR_RESPONSE_TIMEOUT;
  // The sentinel -7 is a value no read would write, so an unchanged state proves the failed call
  // left it alone.
  state = -7;
  EXPECT_EQ(GetProtocolState(&state, nullptr, nullptr, nullptr, nullptr), TS_ERR_RESPONSE_TIMEOUT);
  EXPECT_EQ(state, -7);
}

TEST_F(CallRecordsTest, MoSmsTextsAreCutToTheCallersBuffers) {
  // Each buffer is 8 bytes longer than the library's limit and prefilled with 'x', so a write past
  // the limit would show.
  char text[CDLIB_SMS_TEXT_BYTES + 8];
  char destination[CDLIB_SMS_ADDRESS_BYTES + 8];
  std::memset(text, 'x', sizeof text);
  std::memset(destination, 'x', sizeof destination);
  int length = 0, coding = 0, format = 0;
  int validity[9] = {};
  ASSERT_EQ(GetMoSmsData(text, &length, &coding, destination, &format, validity), TS_OK);
  // A length of BYTES - 1 means the copy was cut to leave room for the terminating NUL.
  EXPECT_EQ(std::strlen(text), CDLIB_SMS_TEXT_BYTES - 1u);
  EXPECT_EQ(text[CDLIB_SMS_TEXT_BYTES], 'x');  // nothing past the buffer
  EXPECT_EQ(std::strlen(destination), CDLIB_SMS_ADDRESS_BYTES - 1u);
  EXPECT_EQ(destination[CDLIB_SMS_ADDRESS_BYTES], 'x');
  EXPECT_EQ(length, 200);
  EXPECT_EQ(coding, 2);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(validity[2], 1);
  EXPECT_EQ(validity[5], 4);
  EXPECT_EQ(validity[0], -1);
}

TEST_F(CallRecordsTest, MoSmsBlockIsCopiedWhole) {
  int a = 0, b = 0;
  char data[CDLIB_SMS_BLOCK_BYTES + 1];
  data[CDLIB_SMS_BLOCK_BYTES] = 'x';
  ASSERT_EQ(GetMoSmsData2(&a, &b, data), TS_OK);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[CDLIB_SMS_BLOCK_BYTES - 1], CDLIB_SMS_BLOCK_BYTES);
  EXPECT_EQ(data[CDLIB_SMS_BLOCK_BYTES], 'x');
}

TEST_F(CallRecordsTest, StatusInfoReachesTheBackEnd) {
  char address[CDLIB_SMS_BLOCK_BYTES] = {3, 0x19, 0x32, 0x54};
  SmsTimestamp sc{{0x62, 0x21, 0x41}};
  SmsTimestamp discharge{{0x62, 0x21, 0x42}};
  ASSERT_EQ(SetMtSmsStatusInfo(17, 2, address, &sc, &discharge), TS_OK);
  EXPECT_EQ(head_.status_info_.reference, 17);
  EXPECT_EQ(head_.status_info_.status, 2);
  EXPECT_EQ(head_.status_info_.address[0], 3);
  EXPECT_EQ(head_.status_info_.address[3], 0x54);
  EXPECT_EQ(head_.status_info_.service_centre_time.octets[2], 0x41);
  EXPECT_EQ(head_.status_info_.discharge_time.octets[2], 0x42);
  // A null address or a null service-centre time is rejected as an invalid request.
  EXPECT_EQ(SetMtSmsStatusInfo(1, 2, nullptr, &sc, &discharge), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(SetMtSmsStatusInfo(1, 2, address, nullptr, &discharge), TS_ERR_INVALID_REQUEST);
}

TEST_F(CallRecordsTest, OperationsGoToTheBackEndInUse) {
  EXPECT_EQ(StartMtSms("Hello"), TS_OK);
  EXPECT_EQ(head_.started_text_, "Hello");
  EXPECT_EQ(StartMtSms(nullptr), TS_ERR_INVALID_REQUEST);
  KpHandle abort = KpCreateEvent(1, 0);
  EXPECT_EQ(MtSms(abort, 5, 1, nullptr), TS_ERR_INVALID_REQUEST);
  KpCloseHandle(abort);
  // No call was made, so MtSms with a null output was rejected before it reached the back end.
  EXPECT_TRUE(head_.made_.empty());
  EXPECT_EQ(SetProtocolMode(PM_GPRS_HANDOFF), TS_ERR_NOT_ON_CONTROL_CHANNEL);
  EXPECT_EQ(head_.mode_, PM_GPRS_HANDOFF);
  EXPECT_EQ(SpeechQual(), TS_ERR_NOT_ON_TRAFFIC_CHANNEL);
}

// An emergency call reads the library's text in the current language.
TEST_F(CallRecordsTest, EmergencyCallText) {
  head_.dialled_ = EmergencyCallRecord();
  char digits[CDLIB_DIALLED_BYTES];
  int emergency = 0;
  ASSERT_EQ(GetDialledDigits(digits, &emergency), TS_OK);
  EXPECT_STREQ(digits, "Emergency Call");
  EXPECT_EQ(emergency, 1);
}

// A test head with no link: what needs the link answers 14.
TEST(CallsWithoutLink, HeadAnswers14) {
  // This test uses no fixture: with the simulation off and no link opened, the head has no port.
  // Calls that need the link therefore answer TS_ERR_PORT_NOT_SET_UP.
  SetSimulationMode(0);
  ASSERT_EQ(SetTestSetType(kTestSetHead), TS_OK);
  KpHandle abort = KpCreateEvent(1, 0);
  EXPECT_EQ(Register(abort, 5, 1), TS_ERR_PORT_NOT_SET_UP);
  EXPECT_EQ(SetProtocolMode(PM_BCCH), TS_ERR_PORT_NOT_SET_UP);
  // The outputs are null, yet the answer is still the port error and not an invalid request.
  EXPECT_EQ(MeasureTxPower(abort, nullptr, nullptr), TS_ERR_PORT_NOT_SET_UP);
  KpCloseHandle(abort);
}

}  // namespace
}  // namespace cdlib
