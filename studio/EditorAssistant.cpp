#include "studio/EditorAssistant.h"

#include "app/TextConversion.h"
#include "studio/CodeEditor.h"

#include <cctype>

namespace Norv {

namespace {

// Long enough not to analyse between the keys of a word typed at speed.
constexpr int PAUSE_MILLISECONDS = 250;
// Typing this many characters of a name offers its completions.
constexpr int NAME_START = 2;

bool isNameCharacter(int character) { return character == '_' || std::isalnum(character); }

std::string styleBytes(const Analysis& analysis, const TextIndex& index) {
    std::string styles(analysis.source().size(), char(CodeEditor::Plain));
    for (const SemanticToken& token : analysis.semanticTokens()) {
        const uint32_t from = index.byteOf(token.span.position), to = index.byteOf(token.span.end());
        const char style = char(CodeEditor::Keyword + int(token.tokenClass));
        for (uint32_t byte = from; byte < to && byte < styles.size(); ++byte) styles[byte] = style;
    }
    return styles;
}

}  // namespace

EditorAssistant::EditorAssistant(CodeEditor& editor_, const Engine& engine, std::function<void()> marked_)
    : editor(editor_),
      marked(std::move(marked_)),
      pause(this),
      worker(engine, [this](uint64_t done, Analysis analysis) {
          CallAfter([this, done, analysis = std::move(analysis)] { onAnalysed(done, analysis); });
      }) {
    editor.AutoCompSetIgnoreCase(false);
    editor.AutoCompSetOrder(wxSTC_ORDER_PERFORMSORT);
    editor.AutoCompSetAutoHide(true);
    editor.AutoCompSetMaxHeight(10);
    editor.Bind(wxEVT_STC_MODIFIED, &EditorAssistant::onChange, this);
    editor.Bind(wxEVT_STC_CHARADDED, &EditorAssistant::onCharAdded, this);
    editor.Bind(wxEVT_STC_DWELLSTART, &EditorAssistant::onDwellStart, this);
    editor.Bind(wxEVT_STC_DWELLEND, &EditorAssistant::onDwellEnd, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { analyseNow(); });
}

EditorAssistant::~EditorAssistant() { shutdown(); }

void EditorAssistant::shutdown() {
    pause.Stop();
    worker.shutdown();
}

const Analysis* EditorAssistant::current() const {
    return latest && latest->version == version ? &latest->analysis : nullptr;
}

void EditorAssistant::analyseNow() {
    pause.Stop();
    worker.request(version, editor.utf8Text());
}

void EditorAssistant::complete() {
    askedForCompletion = true;
    wish(Wish::Completion);
}

// Only the text counts: the marks and colours set here change the control too.
void EditorAssistant::onChange(wxStyledTextEvent& event) {
    event.Skip();
    if (!(event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))) return;
    ++version;
    pause.StartOnce(PAUSE_MILLISECONDS);
}

void EditorAssistant::onCharAdded(wxStyledTextEvent& event) {
    event.Skip();
    const int key = event.GetKey();
    if (key == '(' || key == ',') return wish(Wish::Signature);
    if (key == ')' && signatureShown) {
        editor.CallTipCancel();
        signatureShown = false;
        return;
    }
    if (!isNameCharacter(key) || editor.AutoCompActive()) return;
    const int caret = editor.GetCurrentPos();
    if (caret - editor.WordStartPosition(caret, true) < NAME_START) return;
    const int style = editor.GetStyleAt(caret - 1);
    if (style == CodeEditor::Comment || style == CodeEditor::String) return;
    askedForCompletion = false;
    wish(Wish::Completion);
}

// A wish is granted by the analysis of the text as it is, at once when that analysis is at
// hand, else when it arrives, if the caret is then still in the word it was made in.
void EditorAssistant::wish(Wish what) {
    wished = what;
    wishedWord = editor.WordStartPosition(editor.GetCurrentPos(), true);
    if (current()) return grantWish();
    analyseNow();
}

void EditorAssistant::onAnalysed(uint64_t done, Analysis analysis) {
    if (done != version) return;  // the text has changed since; a newer request is on its way
    latest = std::make_unique<const Snapshot>(std::move(analysis), done);
    applyMarks();
    grantWish();
}

void EditorAssistant::applyMarks() {
    editor.applyStyles(styleBytes(latest->analysis, latest->index));
    std::vector<CodeEditor::ErrorMark> errors;
    for (const Diagnostic& diagnostic : latest->analysis.diagnostics())
        errors.push_back({int(latest->index.byteOf(diagnostic.span.position)),
                          int(latest->index.byteOf(diagnostic.span.end())), toWxString(diagnostic.message)});
    editor.markErrors(errors);
    if (marked) marked();
}

void EditorAssistant::grantWish() {
    const Wish what = wished;
    wished = Wish::Nothing;
    const int caret = editor.GetCurrentPos();
    if (what == Wish::Nothing || editor.WordStartPosition(caret, true) != wishedWord) return;
    const uint32_t character = latest->index.characterOf(uint32_t(caret));
    if (what == Wish::Completion) showCompletions(character, askedForCompletion);
    else showSignature(character);
}

// Offered while typing, a list holding only the name already typed is not worth showing.
void EditorAssistant::showCompletions(uint32_t character, bool asked) {
    const std::vector<Completion> completions = latest->analysis.completions(character);
    const int caret = editor.GetCurrentPos();
    const int typed = caret - editor.WordStartPosition(caret, true);
    const wxString word = editor.GetTextRange(caret - typed, caret);
    if (completions.empty() || (!asked && completions.size() == 1 && completions[0].label == word)) return;
    wxString list;
    for (const Completion& completion : completions) {
        if (!list.empty()) list += ' ';
        list += toWxString(completion.label);
    }
    editor.AutoCompShow(typed, list);
}

// The overloads one a line, the argument being typed highlighted in the one that fits.
void EditorAssistant::showSignature(uint32_t character) {
    const std::optional<SignatureHelp> help = latest->analysis.signatureHelp(character);
    if (!help || help->overloads.empty()) {
        if (signatureShown) editor.CallTipCancel();
        signatureShown = false;
        return;
    }
    std::string tip;
    std::pair<size_t, size_t> highlight{0, 0};
    for (size_t i = 0; i < help->overloads.size(); ++i) {
        const SignatureHelp::Overload& overload = help->overloads[i];
        if (i > 0) tip += '\n';
        if (i == help->activeOverload && help->activeParameter < overload.parameters.size()) {
            const auto [from, to] = overload.parameters[help->activeParameter];
            highlight = {tip.size() + from, tip.size() + to};
        }
        tip += overload.label;
    }
    editor.CallTipShow(editor.GetCurrentPos(), wxString::FromUTF8(tip));
    editor.CallTipSetHighlight(int(highlight.first), int(highlight.second));
    signatureShown = true;
}

// An error's message, else what the engine says of the name under the pointer.
void EditorAssistant::onDwellStart(wxStyledTextEvent& event) {
    const int position = event.GetPosition();
    if (position < 0 || editor.AutoCompActive() || (signatureShown && editor.CallTipActive())) return;
    wxString text = editor.errorAt(position);
    if (text.empty() && current()) text = toWxString(latest->analysis.hover(latest->index.characterOf(uint32_t(position))));
    if (!text.empty()) editor.CallTipShow(position, text);
}

void EditorAssistant::onDwellEnd(wxStyledTextEvent&) {
    if (!signatureShown) editor.CallTipCancel();
}

}  // namespace Norv
