#pragma once

#include "norv/Norv.h"
#include "studio/AnalysisWorker.h"
#include "studio/TextIndex.h"

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

class wxStyledTextEvent;

namespace Norv {

class CodeEditor;

// What the engine knows about the script, brought into the editor: colours from its semantic
// tokens, every error marked, completion, signature help and hover. A short pause after a
// change has the text analysed on a worker thread; results for a text that has changed since
// are dropped.
class EditorAssistant : public wxEvtHandler {
public:
    // `marked` is called whenever the error marks have been renewed.
    EditorAssistant(CodeEditor& editor, const Engine& engine, std::function<void()> marked);
    ~EditorAssistant() override;

    // Shows the names that may be typed at the caret.
    void complete();
    // Analyses the text at once, as after loading a file.
    void analyseNow();
    // Stops the worker; nothing is posted to the editor afterwards.
    void shutdown();

    // The latest analysis of the text as it is now, or null while it is being made.
    const Analysis* current() const;

private:
    enum class Wish { Nothing, Completion, Signature };

    struct Snapshot {
        explicit Snapshot(Analysis made, uint64_t version_)
            : analysis(std::move(made)), index(analysis.source()), version(version_) {}
        Analysis analysis;
        TextIndex index;  // views analysis.source()
        uint64_t version;
    };

    void onChange(wxStyledTextEvent& event);
    void onCharAdded(wxStyledTextEvent& event);
    void onDwellStart(wxStyledTextEvent& event);
    void onDwellEnd(wxStyledTextEvent& event);
    void wish(Wish what);
    void onAnalysed(uint64_t version, Analysis analysis);
    void applyMarks();
    void grantWish();
    void showCompletions(uint32_t character, bool asked);
    void showSignature(uint32_t character);

    CodeEditor& editor;
    std::function<void()> marked;
    uint64_t version = 0;
    std::unique_ptr<const Snapshot> latest;
    Wish wished = Wish::Nothing;
    int wishedWord = 0;  // where the word at the caret started when the wish was made
    bool askedForCompletion = false;
    bool signatureShown = false;
    wxTimer pause;
    AnalysisWorker worker;
};

}  // namespace Norv
