#include "store.h"

namespace cdlib {
namespace {

// CliData at load: 12 bytes follow: 0x80, 0x00 and the telephone number
// 7700900123 as digit values; the ten unused bytes are 0xFF.
constexpr std::array<uint8_t, kCliDataBytes> kDefaultCliData = {
    12, 0x80, 0x00, 7,    7,    0,    0,    9,    0,    0,    1,   2,
    3,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

Store::Store()
    : cells{{
          {62, 1, 1, 9, 2},     // GSM 900
          {699, 512, 1, 5, 0},  // DCS 1800
          {661, 512, 1, 5, 0},  // PCS 1900
          {62, 1, 1, 9, 0},     // 900/1800
          {62, 1, 1, 9, 0},     // 900/1900
          {189, 128, 1, 9, 2},  // GSM 850
          {189, 128, 1, 9, 0},  // 850/1900
      }},
      // The working RACH level differs from the GSM 900 record's 2 until the
      // first SetSystemType copies a record in.
      working{62, 1, 1, 9, 0},
      cli_data(kDefaultCliData) {}

namespace store_internal {

std::mutex& Lock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

// Never destroyed: the library's threads may still read it while the
// process exits.
Store& Data() {
  static Store* const store = new Store;
  return *store;
}

}  // namespace store_internal

Store ReadStore() {
  return ReadStoreWith([](const Store& store) { return store; });
}

void ResetStore() {
  UpdateStore([](Store& store) { store = Store(); });
}

}  // namespace cdlib
