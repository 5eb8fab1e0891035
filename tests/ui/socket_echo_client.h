#pragma once

// A client thread that sends rounds of one-byte requests over a socket pair;
// a notifier on the window thread answers each with one byte, as the program
// answers a screen reader on the accessibility bus. A screen reader asks one
// thing after another, each answer before the next question: the time for a
// round of them is what its user waits.

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace harpoly::test {

class SocketEchoClient {
public:
    static constexpr int kRequestsARound = 10;

    // `answerWaitMs`: how long a request waits for its answer before it
    // counts as unanswered.
    explicit SocketEchoClient(int answerWaitMs) : answerWaitMs_(answerWaitMs) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char byte = 0;
            if (::read(fds_[0], &byte, 1) == 1) {
                (void)::write(fds_[0], &byte, 1);
            }
        });
        client_ = std::thread([this] { run(); });
    }
    ~SocketEchoClient() {
        done_ = true;
        if (client_.joinable()) {
            client_.join();
        }
        notifier_.reset();
        for (const int fd : fds_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    SocketEchoClient(const SocketEchoClient&) = delete;
    SocketEchoClient& operator=(const SocketEchoClient&) = delete;

    bool valid() const { return fds_[0] >= 0; }

    // The requests since the last take(): how many were answered and how many
    // not, the rounds completed, the median round and the slowest single
    // request in milliseconds.
    struct Figures {
        int answered = 0;
        int unanswered = 0;
        int rounds = 0;
        double medianRoundMs = 0;
        double slowestRequestMs = 0;
    };
    Figures take() {
        const std::lock_guard lock(mutex_);
        Figures f = figures_;
        f.rounds = static_cast<int>(rounds_.size());
        if (!rounds_.empty()) {
            std::sort(rounds_.begin(), rounds_.end());
            f.medianRoundMs = rounds_[rounds_.size() / 2];
        }
        rounds_.clear();
        figures_ = {};
        return f;
    }
    // The requests answered since the last take().
    int answered() {
        const std::lock_guard lock(mutex_);
        return figures_.answered;
    }

private:
    bool ask() {
        char byte = 'x';
        if (::write(fds_[1], &byte, 1) != 1) {
            return false;
        }
        pollfd answer{fds_[1], POLLIN, 0};
        return ::poll(&answer, 1, answerWaitMs_) == 1 && ::read(fds_[1], &byte, 1) == 1;
    }
    void run() {
        using clock = std::chrono::steady_clock;
        const auto ms = [](clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count();
        };
        while (!done_) {
            const auto roundStart = clock::now();
            for (int i = 0; i < kRequestsARound && !done_; ++i) {
                const auto start = clock::now();
                const bool ok = ask();
                const double took = ms(clock::now() - start);
                const std::lock_guard lock(mutex_);
                (ok ? figures_.answered : figures_.unanswered) += 1;
                figures_.slowestRequestMs = std::max(figures_.slowestRequestMs, took);
            }
            {
                const std::lock_guard lock(mutex_);
                rounds_.push_back(ms(clock::now() - roundStart));
            }
            // A pause between rounds, as between a user's moves.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int answerWaitMs_;
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    Figures figures_;
    std::vector<double> rounds_;
    std::thread client_;
};

} // namespace harpoly::test
