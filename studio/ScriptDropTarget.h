#pragma once

#include <functional>

#include <wx/dataobj.h>
#include <wx/dnd.h>

namespace Norv {

class CodeEditor;

// Dropped files open as scripts; dropped text goes into the editor where it falls, as the
// editor's own drop handling would put it.
class ScriptDropTarget : public wxDropTarget {
public:
    using OpenFiles = std::function<bool(const wxArrayString& paths)>;

    ScriptDropTarget(CodeEditor* editor, OpenFiles openFiles);

    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    CodeEditor* editor;  // null where text is not taken
    OpenFiles openFiles;
    wxDataObjectComposite* data;
    wxFileDataObject* files;
    wxTextDataObject* text;  // only with an editor
};

}  // namespace Norv
