// Speed of the ActionScript machine: a timeline script looping over simple actions (arithmetic,
// variable reads and writes, a function call), run on the root clip of a player. Reports actions
// per second (items_per_second), per SWF version since names ignore case before SWF 7.
//
//   avm1-bench [Google Benchmark options]
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "Player.h"
#include "avm1/Vm.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 50000 rounds of: x = (x * 3 + 7) % 1000; y = f(x) (f returns its argument plus one);
// i = i + 1, and the loop's test and jumps.
const char kLoop[] = R"(
    constants 'i', 'x', 'y', 'f', 'a'
    function f(a) push c:4; getvariable; increment; return end
    push c:0, 0; setvariable
    push c:1, 1; setvariable
    top: push c:0; getvariable; push 50000; less2; not; if done
    push c:1, c:1; getvariable; push 3; multiply; push 7; add2; push 1000; modulo; setvariable
    push c:2, c:1; getvariable; push 1, c:3; callfunction; setvariable
    push c:0, c:0; getvariable; increment; setvariable
    jump top
    done:
)";

void runLoop(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    auto movie = std::make_shared<const swf::Movie>(swf::readMovie(
        swftest::movie(swftest::showFrame() + swftest::end(), version)));
    swf::Player player(movie);
    player.tick();
    auto block = std::make_shared<const QByteArray>(swftest::ActionAssembler::assemble(kLoop));
    swf::avm1::Vm& vm = player.vm();
    std::uint64_t actions = 0;
    for (auto _ : state) {
        vm.runActions(block, vm.root);
        actions += vm.actionsRun();
        vm.collect();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(actions));
}

} // namespace

BENCHMARK(runLoop)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
