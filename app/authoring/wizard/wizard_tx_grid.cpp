/*
 * Builds the shared Tx grid as check boxes registered under the ids of kTxGrid, moves their ticks
 * to and from the page's selections, and greys them from an enabling worked out elsewhere. All
 * three functions walk kTxGrid in the same order, so the rows passed in must follow it.
 */
#include "authoring/wizard/wizard_tx_grid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kui/ddx.h"
#include "kui/property_sheet.h"

namespace kestrova {

void BuildTxGrid(kui::PropertyPage& page, QVBoxLayout* layout, std::function<void()> update) {
  auto* enable = new QCheckBox(QStringLiteral("Enable Tx Measurements"), &page);
  page.RegisterControl(kIdcEnableTx, enable);
  QObject::connect(enable, &QCheckBox::clicked, &page, update);
  layout->addWidget(enable);
  auto* grid = new QGridLayout;
  // Columns 1 to 4 are the power levels and 5 to 8 the channels, each group headed First, Mid,
  // Last, All.
  grid->addWidget(new QLabel(QStringLiteral("Power Levels"), &page), 0, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Channels"), &page), 0, 5, 1, 4);
  const char* kHeads[] = {"First", "Mid", "Last", "All"};
  for (int c = 0; c < 8; ++c) {
    grid->addWidget(new QLabel(QString::fromUtf8(kHeads[c % 4]), &page), 1, c + 1);
  }
  int row = 2;
  for (const TxGridRow& r : kTxGrid) {
    auto* box = new QCheckBox(QString::fromUtf8(r.label), &page);
    page.RegisterControl(r.row_id, box);
    QObject::connect(box, &QCheckBox::clicked, &page, update);
    grid->addWidget(box, row, 0);
    for (size_t c = 0; c < 8; ++c) {
      const int id = c < 4 ? r.levels[c] : r.channels[c - 4];
      auto* cell = new QCheckBox(&page);
      page.RegisterControl(id, cell);
      // Among the cells only the All boxes get the update call, since only they change what else
      // is enabled.
      if (c % 4 == kColAll) QObject::connect(cell, &QCheckBox::clicked, &page, update);
      grid->addWidget(cell, row, static_cast<int>(c) + 1);
    }
    ++row;
  }
  layout->addLayout(grid);
}

// Row i of `rows` pairs with kTxGrid[i]; each box exchanges its tick as an int.
void ExchangeTxGrid(kui::DataExchange& dx, int& enable_tx,
                    const std::array<WizardMeasureSelection*, 6>& rows) {
  kui::DDX_Check(dx, kIdcEnableTx, enable_tx);
  for (size_t i = 0; i < rows.size(); ++i) {
    kui::DDX_Check(dx, kTxGrid[i].row_id, rows[i]->row);
    for (size_t c = 0; c < 4; ++c) {
      kui::DDX_Check(dx, kTxGrid[i].levels[c], rows[i]->levels[c]);
      kui::DDX_Check(dx, kTxGrid[i].channels[c], rows[i]->channels[c]);
    }
  }
}

void ShowTxGridEnabling(kui::PropertyPage& page, const std::array<MeasureRowEnabling, 6>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const TxGridRow& r = kTxGrid[i];
    page.EnableControl(r.row_id, rows[i].row);
    // Indices 0 to 2 are First, Mid and Last; each group's All box has its own flag.
    for (size_t c = 0; c < 3; ++c) {
      page.EnableControl(r.levels[c], rows[i].levels_fml);
      page.EnableControl(r.channels[c], rows[i].channels_fml);
    }
    page.EnableControl(r.levels[kColAll], rows[i].levels_all);
    page.EnableControl(r.channels[kColAll], rows[i].channels_all);
  }
}

}  // namespace kestrova
