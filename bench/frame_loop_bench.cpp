// Frame-loop cost: 10,000 idle objects and 1,000 ticking components, one frame per iteration.
#include <benchmark/benchmark.h>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace {

class Spinner : public platform::Component {
 public:
  void Update() override {
    angle_ += 90.0f * world().time().deltaTime;
    transform().SetLocalEulerAngles({0.0f, angle_, 0.0f});
  }

 private:
  float angle_ = 0.0f;
};

class Inert : public platform::Component {};

void BM_FrameLoop(benchmark::State& state) {
  platform::World world;
  for (int i = 0; i < 10000; ++i) world.CreateObject("idle").AddComponent<Inert>();
  for (int i = 0; i < 1000; ++i) world.CreateObject("ticking").AddComponent<Spinner>();
  world.RunFrame(1.0f / 60.0f);  // starts run once, outside the measurement
  for (auto _ : state) world.RunFrame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
