// A simulated PC for the long-name layer's tests: drive C: over a fresh
// temporary host directory, a Windows DOS box that offers long names, the
// run-time and then the layer started on it, as the program starts them.
#pragma once

#include <functional>

#include "../runtime/machine_fixture.h"
#include "longname/layer.h"

class LayerMachineTest : public RuntimeMachineTest {
 protected:
  void SetUp() override {
    RuntimeMachineTest::SetUp();
    StartLayer({});
  }

  // Builds the machine anew on a long-name host, with the settings changed
  // by `adjust`, and starts the layer.
  void StartLayer(const std::function<void(pcsim::MachineSettings&)>& adjust) {
    Restart([&](pcsim::MachineSettings& s) {
      s.host = pcsim::HostKind::WindowsDosBox;
      s.windows_version = 0x0400;
      if (adjust) adjust(s);
    });
    longname::LayerStartup();
  }
};
