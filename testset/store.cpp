#include "store.h"

namespace cdlib {

Store::Store()
    : cells{{
          {62, 1, 1, 9, 2},      // GSM 900
          {699, 512, 1, 5, 0},   // DCS 1800
          {661, 512, 1, 5, 0},   // PCS 1900
          {62, 1, 1, 9, 0},      // 900/1800
          {62, 1, 1, 9, 0},      // 900/1900
          {189, 128, 1, 9, 2},   // GSM 850
          {189, 128, 1, 9, 0},   // 850/1900
      }},
      // The working RACH level differs from the GSM 900 record's 2 until the
      // first SetSystemType copies a record in.
      working{62, 1, 1, 9, 0},
      tx_power_tolerance{{{2, -2}, {3, -3}, {4, -4}, {5, -5}}} {}

Store& GetStore() {
  static Store store;
  return store;
}

}  // namespace cdlib
