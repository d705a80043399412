#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <optional>
#include <type_traits>

// Runs a test's servers (the simulated devices of an end-to-end test) in a
// thread of their own, so that they answer while the test's thread is held up
// (a long layout, a loaded machine): the application's own time-outs then
// measure the application, not the test. `Servers` is made, used and
// destroyed in that thread; the test reaches it only through call(), which
// runs a function there and waits for its result:
//
//     struct Servers { DeviceSimulator sim; };
//     ServerThread<Servers> servers;
//     const quint16 port = servers.call([](Servers &s) { s.sim.start(); return s.sim.tcpPort(); });
//     QTRY_COMPARE(servers.call([](Servers &s) { return s.sim.log().count("SUB"); }), 1);
//
// A signal of the servers connected to an object of the test's thread arrives
// there queued, as any signal from another thread.
template <class Servers> class ServerThread
{
public:
    ServerThread()
    {
        m_thread.setObjectName(QStringLiteral("test servers"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
        runThere([this]() { m_servers = std::make_unique<Servers>(); });
    }

    ~ServerThread()
    {
        runThere([this]() { m_servers.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Runs the function on the servers in their thread and returns its result.
    template <class Function> auto call(Function function) -> std::invoke_result_t<Function, Servers &>
    {
        using Result = std::invoke_result_t<Function, Servers &>;
        if constexpr (std::is_void_v<Result>) {
            runThere([&]() { function(*m_servers); });
        } else {
            std::optional<Result> result;
            runThere([&]() { result.emplace(function(*m_servers)); });
            return std::move(*result);
        }
    }

    QThread *thread() { return &m_thread; }

private:
    template <class Function> void runThere(Function function)
    {
        QMetaObject::invokeMethod(&m_context, function, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context; // lives in the thread: the functions run in its name
    std::unique_ptr<Servers> m_servers;
};
