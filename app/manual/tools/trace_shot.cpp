// kestrova-trace-shot: draws the Trace Window on the simulated test set in
// TCH test mode (Full Power Profile, both markers and their readouts) and
// writes the window's picture as a PNG, as the README shows it. Runs with
// any Qt platform, offscreen included; the simulated registration and TCH
// test mode take some seconds of real time.
//
//   kestrova-trace-shot [out.png] [trace kind 1-6]
#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cdlib.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "kplatform/kplatform.h"
#include "manual/manual_mode_state.h"
#include "manual/trace/trace_wnd.h"

namespace {

constexpr int kTchArfcn = 60;

bool EnterTchTestMode() {
  using namespace kestrova;
  cfg::SoftMode = 1;
  cfg::TesterType = 0;
  // As the start-up load seeds them from the single band offsets.
  cfg::LoBandTxOffset = cfg::LoBandRxOffset = cfg::LoBandOffset;
  cfg::HiBandTxOffset = cfg::HiBandRxOffset = cfg::HiBandOffset;
  SetSimulationMode(1);
  if (OpenTestSet(1, 0) != 1) return false;
  KpHandle abort = KpCreateEvent(1, 0);
  int result = Register(abort, 30, 1);
  if (result == 0) result = TchTestMode(abort, 30, 1, kTchArfcn);
  // The simulation takes the new state a little after the procedure.
  for (int tries = 0; result == 0 && tries < 300; ++tries) {
    int state = 0, event = 0, detail = 0, no_bursts = 0, registered = 0;
    GetProtocolState(&state, &event, &detail, &no_bursts, &registered);
    if (state == 9) break;
    KpWaitForSingleObject(abort, 100);
  }
  KpCloseHandle(abort);
  if (result != 0) std::fprintf(stderr, "kestrova-trace-shot: test-set error %d\n", result);
  return result == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("trace-window.png");
  const int kind = argc > 2 ? std::atoi(argv[2]) : 1;
  if (kind < 1 || kind > 6) {
    std::fprintf(stderr, "kestrova-trace-shot: the trace kind is 1 to 6\n");
    return 2;
  }
  if (!EnterTchTestMode()) {
    std::fprintf(stderr,
                 "kestrova-trace-shot: the simulated test set did not enter TCH test mode\n");
    return 1;
  }
  kestrova::CTraceWnd wnd;
  wnd.resize(640, 420);
  wnd.SetTraceMode(kind, kestrova::TraceKindName(kind));
  wnd.RefreshTrace(1);
  app.processEvents();
  // Marker 1 at a quarter of the plot, marker 2 at three quarters.
  kestrova::TraceModel& model = wnd.model();
  const kestrova::PlotRect plot = model.plot();
  model.Click(1, plot.left + plot.width / 4, plot.top + 1);
  model.Click(2, plot.left + plot.width * 3 / 4, plot.top + 1);
  wnd.Apply();
  app.processEvents();
  const QImage picture = wnd.grab().toImage();
  if (!picture.save(out)) {
    std::fprintf(stderr, "kestrova-trace-shot: cannot write %s\n", out.toLocal8Bit().constData());
    return 1;
  }
  kestrova::CloseTestSet();
  return 0;
}
