// What 50 picture loads cost whose replies announce a length, send some of it and then stall,
// from loopback servers of the benchmark's own (in a process of their own):
//  - "1k": replies announcing 1 KB that send 512 bytes;
//  - "20m": replies announcing 20 MB, the most a picture's request takes, that send 512 bytes;
//  - "20m-sent": replies announcing 20 MB that send all of it but its last byte, 1 GB in all.
// Room made for a body before its bytes come shows as address space (resident memory stays
// low, the pages never touched). Prints, for each, the process's address space and resident set
// once every load has what its server sends (or has failed), the loads that failed meanwhile
// for want of memory, and how the loads ended once the servers let them go. Run it under a cap
// on address space too (prlimit --as=900000000): the program must run on, a load that finds no
// memory for its body failing on its own. One case by naming it.
#include "bench/support/loopback_server.h"
#include "bench/support/peak_memory.h"

#include "net/transport/NKHTTPRequestOperation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kLoads = 50;
constexpr int kGiveUpMs = 60000;
constexpr qint64 kSentBytes = 512;
constexpr int kConnectionsAServer = 6;
constexpr rlim_t kServerStackBytes = 256 * 1024;

// Replies that announce the length their request's query names ("?length=N&sent=M"), send M
// bytes of it and then wait until they are let go ("/release"), when they break off short of it.
class StallingServer {
public:
    StallingServer()
        : server_([this](httplib::Server& server) {
              server.new_task_queue = [] {
                  return new httplib::ThreadPool(kConnectionsAServer + 2);
              };
              server.Get("/picture",
                         [this](const httplib::Request& request, httplib::Response& response) {
                             stall(request, response);
                         });
              server.Get("/release", [this](const httplib::Request&, httplib::Response&) {
                  std::lock_guard lock(mutex_);
                  ++releases_;
                  released_.notify_all();
              });
          }) {}

    [[nodiscard]] int port() const { return server_.root().section(':', -1).toInt(); }

private:
    void stall(const httplib::Request& request, httplib::Response& response) {
        const auto announced = std::stoull(request.get_param_value("length"));
        const auto sent = std::stoull(request.get_param_value("sent"));
        std::uint64_t arrival = 0;
        {
            std::lock_guard lock(mutex_);
            arrival = releases_;
        }
        response.set_content_provider(
            announced, "image/jpeg",
            [this, arrival, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < sent) {
                    static const std::string piece(64 * 1024, '\xff');
                    return sink.write(piece.data(),
                                      std::min<std::size_t>(piece.size(), sent - offset));
                }
                std::unique_lock lock(mutex_);
                released_.wait(lock, [&] { return releases_ > arrival; });
                return false;  // the connection closes short of the length announced
            });
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::uint64_t releases_ = 0;
    bench::LoopbackServer server_;
};

// Enough stalling servers for every load to have its connection (the app opens 6 a server), in
// a process of their own, forked before the benchmark has any thread: their threads' stacks
// and heaps are not the app's, and do not count in its figures.
class StallingServers {
public:
    StallingServers() {
        int ports[2] = {-1, -1};
        if (::pipe(ports) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Small stacks and one heap for the servers' threads: under a cap on the address
            // space (which the child inherits) they fit beside the app's.
            const rlimit stack{kServerStackBytes, kServerStackBytes};
            ::setrlimit(RLIMIT_STACK, &stack);
            ::mallopt(M_ARENA_MAX, 1);
            std::vector<std::unique_ptr<StallingServer>> servers;
            for (int i = 0; i < kServers; ++i) {
                servers.push_back(std::make_unique<StallingServer>());
                const int port = servers.back()->port();
                if (::write(ports[1], &port, sizeof port) != sizeof port) ::_exit(1);
            }
            for (;;) ::pause();
        }
        ::close(ports[1]);
        for (int i = 0; i < kServers && child_ > 0; ++i) {
            int port = 0;
            if (::read(ports[0], &port, sizeof port) != sizeof port) break;
            ports_.push_back(port);
        }
        ::close(ports[0]);
    }
    ~StallingServers() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    StallingServers(const StallingServers&) = delete;
    StallingServers& operator=(const StallingServers&) = delete;

    [[nodiscard]] bool running() const { return int(ports_.size()) == kServers; }
    [[nodiscard]] QUrl url(int load, qint64 announced, qint64 sent) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/picture?length=%2&sent=%3")
                        .arg(ports_[std::size_t(load % kServers)])
                        .arg(announced)
                        .arg(sent));
    }
    void letGo() const {
        for (const int port : ports_) httplib::Client("127.0.0.1", port).Get("/release");
    }

private:
    static constexpr int kServers = (kLoads + kConnectionsAServer - 1) / kConnectionsAServer;
    pid_t child_ = -1;
    std::vector<int> ports_;
};

void measure(const StallingServers& servers, const char* name, qint64 announced, qint64 sent) {
    const double before = bench::statusMegabytes("VmSize:");
    std::vector<std::shared_ptr<NKHTTPRequestOperation>> operations;
    int settled = 0;  // loads that have what their server sends, or have ended
    int ended = 0;
    int failed = 0;
    int starved = 0;  // failed for want of memory
    QEventLoop loop;
    for (int i = 0; i < kLoads; ++i) {
        auto operation = std::make_shared<NKHTTPRequestOperation>(
            ns::URLRequest(servers.url(i, announced, sent)));
        auto done = std::make_shared<bool>(false);
        const auto settle = [&, done] {
            if (!std::exchange(*done, true) && ++settled == kLoads) loop.quit();
        };
        // An ended load lets go of its body, as the app's loads do.
        const auto end = [&, i] {
            operations[std::size_t(i)].reset();
            if (++ended == kLoads) loop.quit();
        };
        operation->setDownloadProgressBlock([settle, sent](quint64, qint64 total, qint64) {
            if (total >= sent) settle();
        });
        operation->setCompletionBlockWithSuccess(
            [settle, end](const auto&, const QVariant&) {
                settle();
                end();
            },
            [&, settle, end](const auto&, const ns::Error& error) {
                settle();
                ++failed;
                if (error.domain() == ns::Error::kPOSIXErrorDomain && error.code() == ENOMEM)
                    ++starved;
                end();
            });
        operations.push_back(operation);
        operation->start();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    if (settled < kLoads) loop.exec();
    const double space = bench::statusMegabytes("VmSize:");
    const double resident = bench::statusMegabytes("VmRSS:");
    std::printf(
        "%s: %d of %d loads have what was sent after %.1f s, %d failed for want of "
        "memory; address space %.0f MB (%.0f MB before), resident %.0f MB\n",
        name, settled, kLoads, elapsed.elapsed() / 1000.0, starved, space, before, resident);
    std::fflush(stdout);
    servers.letGo();
    if (ended < kLoads) loop.exec();
    std::printf("%s: %d of %d loads ended once let go, %d of them failed\n", name, ended, kLoads,
                failed);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const StallingServers servers;
    if (!servers.running()) {
        std::printf("the servers did not start\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QStringList named = app.arguments().mid(1);
    const auto wanted = [&](const char* name) {
        return named.isEmpty() || named.contains(QLatin1String(name));
    };
    constexpr qint64 kMost = ns::URLRequest::kDefaultMaximumResponseLength;
    if (wanted("1k")) measure(servers, "1k: 50 replies announcing 1 KB", 1024, kSentBytes);
    if (wanted("20m")) measure(servers, "20m: 50 replies announcing 20 MB", kMost, kSentBytes);
    if (wanted("20m-sent"))
        measure(servers, "20m-sent: 50 replies of 20 MB less a byte", kMost, kMost - 1);
    return 0;
}
