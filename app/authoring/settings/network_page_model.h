// The Network Settings page of the Initial and Current settings sheets
// without its window. The codes are edited as texts with their leading
// zeros; the MNC has three digits while "Broadcast 3-digit MNC" is ticked,
// else two, and is laid out again when the box is toggled.
#pragma once

#include <string>

#include "authoring/settings/settings_page_model.h"

namespace kestrova {

struct NetworkPageValues {
  std::string mcc;  // "%03d"
  std::string mnc;  // "%03d" with broadcast_mnc3, else "%02d"
  int broadcast_mnc3 = 0;
  std::string lac;  // "%05d"
  std::string ncc;  // "%01d"
  std::string bcc;  // "%01d"
  int tch_tsc = 0;

  bool operator==(const NetworkPageValues&) const = default;
};

// The page's texts for these numbers.
NetworkPageValues NetworkPageTexts(int mcc, int mnc, int broadcast_mnc3, int lac, int ncc,
                                   int bcc, int tch_tsc);
NetworkPageValues DefaultNetworkPage();

class NetworkPageModel : public SettingsPageModel {
 public:
  NetworkPageValues values;

  // The operator toggled "Broadcast 3-digit MNC" (the box's new state is in
  // the controls): the MNC text laid out again. A number out of range (its
  // box shown) is laid out all the same; a text with no number stays.
  void BroadcastMnc3Clicked(SettingsPageHost& host);

 protected:
  bool Check() override;
  void Defaults() override { values = DefaultNetworkPage(); }
  // The MNC text as a number, read by the box's state; boxes as Check.
  bool ReadMnc(int* mnc) const;
};

class InitialNetworkPage : public NetworkPageModel {
 public:
  InitialNetworkPage();

 protected:
  void Store() override;
};

class CurrentNetworkPage : public NetworkPageModel {
 public:
  CurrentNetworkPage();

 protected:
  void Store() override;

 private:
  struct Read {
    int mcc = 0, mnc = 0, broadcast_mnc3 = 0, lac = 0, ncc = 0, bcc = 0, tch_tsc = 0;
  } read_;
};

}  // namespace kestrova
