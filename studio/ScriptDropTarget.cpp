/*
 * Takes dropped files and, if there is an editor, dropped text. The format received decides
 * whether the file names go to the handler or the text goes into the editor.
 */
#include "studio/ScriptDropTarget.h"

#include "studio/CodeEditor.h"

namespace Norv {

ScriptDropTarget::ScriptDropTarget(CodeEditor* editor_, OpenFiles openFiles_)
    : editor(editor_),
      openFiles(std::move(openFiles_)),
      data(new wxDataObjectComposite),
      files(new wxFileDataObject),
      text(editor_ ? new wxTextDataObject : nullptr) {
    data->Add(files, true);
    if (editor) data->Add(text);
    SetDataObject(data);  // owns the others
}

wxDragResult ScriptDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult result) {
    // Fills the data objects from the drop, so it must precede reading them.
    if (!GetData()) return wxDragNone;
    if (data->GetReceivedFormat() == files->GetFormat())
        return openFiles(files->GetFilenames()) ? wxDragCopy : wxDragNone;
    if (editor && editor->DoDropText(x, y, text->GetText())) return result;
    return wxDragNone;
}

}  // namespace Norv
