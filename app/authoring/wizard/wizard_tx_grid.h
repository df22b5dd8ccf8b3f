// The Tx measurement grid of the wizard's page 3 and GPRS page 2: the same
// boxes with the same ids on both pages, built, exchanged and enabled here.
#pragma once

#include <array>
#include <functional>

#include "authoring/wizard/wizard_answers.h"
#include "authoring/wizard/wizard_tx_pages_model.h"

class QVBoxLayout;

namespace kui {
class DataExchange;
class PropertyPage;
}  // namespace kui

namespace kestrova {

inline constexpr int kIdcEnableTx = 1251;

// One grid row: its box and label, then levels First, Mid, Last, All, then
// channels First, Mid, Last, All.
struct TxGridRow {
  int row_id;
  const char* label;
  std::array<int, 4> levels;
  std::array<int, 4> channels;
};
// In the order of the pages' Rows().
inline constexpr TxGridRow kTxGrid[] = {
    {1079, "Power Level", {1258, 1318, 1319, 1320}, {1341, 1342, 1343, 1344}},
    {1254, "Power Profile", {1321, 1322, 1323, 1324}, {1345, 1346, 1347, 1348}},
    {1256, "Rms Phase Error", {1325, 1326, 1327, 1328}, {1349, 1350, 1351, 1352}},
    {1255, "Peak Phase Error", {1329, 1330, 1331, 1332}, {1353, 1354, 1355, 1356}},
    {1253, "Freq. Error", {1333, 1334, 1335, 1336}, {1357, 1358, 1359, 1360}},
    {1257, "Timing", {1337, 1338, 1339, 1340}, {1361, 1362, 1363, 1364}},
};

// Enable Tx and the grid into `layout`; `update` runs on clicks of Enable
// Tx, the row boxes and the All boxes.
void BuildTxGrid(kui::PropertyPage& page, QVBoxLayout* layout, std::function<void()> update);
void ExchangeTxGrid(kui::DataExchange& dx, int& enable_tx,
                    const std::array<WizardMeasureSelection*, 6>& rows);
void ShowTxGridEnabling(kui::PropertyPage& page, const std::array<MeasureRowEnabling, 6>& rows);

}  // namespace kestrova
