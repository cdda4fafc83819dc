// Waits for one ApiClient call, for tests and benchmarks that need its answer
// before going on. The event loop runs while waiting, as it would in the desk.
#pragma once

#include "services/cloud/ApiClient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace solvanta::test {

struct ApiResult {
    bool finished = false; // false: no callback within the wait
    ApiResponse response;
};

template <typename Start> ApiResult waitForApi(Start start, int timeoutMs = 30000)
{
    // Shared with the callback, which may still come after a wait that gave up.
    struct State {
        ApiResult result;
        QEventLoop *loop = nullptr;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    start([state](const ApiResponse &response) {
        state->result.finished = true;
        state->result.response = response;
        if (state->loop) state->loop->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!state->result.finished) loop.exec();
    state->loop = nullptr;
    return state->result;
}

inline ApiResult apiGet(ApiClient &client, const QString &path, const QMap<QString, QString> &query = {},
                        int timeoutMs = 30000)
{
    return waitForApi([&](ApiCallback done) { client.get(path, query, std::move(done)); }, timeoutMs);
}

inline ApiResult apiPost(ApiClient &client, const QString &path, const QJsonObject &body,
                         int timeoutMs = 30000)
{
    return waitForApi([&](ApiCallback done) { client.post(path, body, std::move(done)); }, timeoutMs);
}

} // namespace solvanta::test
