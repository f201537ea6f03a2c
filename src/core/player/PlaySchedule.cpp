#include "player/PlaySchedule.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "player/PlanPassSource.h"

namespace veldo {

bool PlaySchedule(const RunPlan& plan, PlayerRunner::Sink sink, const std::atomic<bool>* cancel,
                  std::int64_t times) {
    std::mutex mutex;
    std::condition_variable ended;
    bool stopped = false;

    PlaySettings settings;
    settings.tempo = plan.tempo;
    PlayerRunner runner(std::move(sink), std::make_shared<PlanPassSource>(plan, times), settings);
    runner.SetOnStopped([&] {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        ended.notify_all();
    });
    runner.TogglePlay();

    std::unique_lock lock(mutex);
    while (!stopped) {
        if (cancel && cancel->load()) {
            lock.unlock();
            runner.Stop();
            runner.Sync();
            return false;
        }
        // The cancel flag has no way to wake us; it is looked at a few times a second.
        ended.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace veldo
