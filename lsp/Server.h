#pragma once

#include "lsp/MessageStream.h"
#include "lsp/Session.h"

#include <string_view>

// Reads messages, answers each through the method table, and publishes diagnostics once a
// document has been quiet for a moment. One thread does everything, between messages: a
// document is analysed when a request needs it or once its pause has passed, once per version.
namespace Norv::Lsp {

class Server {
public:
    Server(Engine engine, MessageReader& reader, MessageWriter& writer)
        : session_(std::move(engine)), reader_(reader), writer_(writer) {}

    // Serves until the exit notification or the end of input; the process's exit status.
    int run();
    // Handles one message's body.
    void receive(std::string_view body);

private:
    void dispatch(const Json& message);
    Json call(const Json& message, std::string_view method);
    void publishDueDiagnostics();
    void send(const Json& message);
    void flushOutbox();

    Session session_;
    MessageReader& reader_;
    MessageWriter& writer_;
    bool writerFailed_ = false;
};

}  // namespace Norv::Lsp
