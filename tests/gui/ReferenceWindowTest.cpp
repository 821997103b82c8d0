/*
 * Tests the window that shows the reference text: its contents, that there is one at a time, and
 * that a closed one is replaced by a new one. Each test opens it through the main window's button
 * and starts with none open. Creation and destruction finish in later events, so the helpers
 * settle before anything is checked.
 */
#include "GuiTesting.h"

#include "app/TextConversion.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

namespace Norv {

namespace {

using namespace GuiTesting;

int openReferenceWindows() {
    int count = 0;
    // Counts across the toolkit's list of top-level windows, so a second window is found even if
    // the main frame does not point to it.
    for (wxWindow* window : wxTopLevelWindows) count += dynamic_cast<ReferenceFrame*>(window) != nullptr;
    return count;
}

wxTextCtrl& textOf(ReferenceFrame& window) {
    // Relies on the text control being the first child of the window.
    return *dynamic_cast<wxTextCtrl*>(window.GetChildren().front());
}

class ReferenceWindowTest : public testing::Test {
protected:
    void SetUp() override {
        frame.closeReferenceWindow();
        settle();
    }

    ReferenceFrame& showReference() {
        probe.click(ShowReference);
        settle();
        return *probe.referenceFrame();
    }

    MainFrame& frame = mainFrame();
    MainFrameProbe probe{frame};
};

TEST_F(ReferenceWindowTest, ShowsTheReferenceTextReadOnlyFromItsTop) {
    ReferenceFrame& window = showReference();
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(window.GetTitle(), "Norv reference");
    EXPECT_EQ(window.GetParent(), &frame);

    wxTextCtrl& text = textOf(window);
    EXPECT_EQ(text.GetValue(), toWxString(probe.engine().referenceText()));
    EXPECT_FALSE(text.IsEditable());
    EXPECT_TRUE(text.HasFlag(wxTE_DONTWRAP));
    EXPECT_EQ(text.GetFont(), frame.textFont());
    EXPECT_EQ(text.GetInsertionPoint(), 0);
    // The first character is in the top line of the view, not scrolled away.
    const wxPoint first = text.PositionToCoords(0);
    EXPECT_GE(first.y, 0);
    EXPECT_LT(first.y, text.GetCharHeight());
}

TEST_F(ReferenceWindowTest, ShowingTwiceKeepsOneWindow) {
    ReferenceFrame& window = showReference();
    // Minimised first, so the second click meets a window that exists but is not in view.
    window.Iconize(true);
    settle();
    EXPECT_EQ(&showReference(), &window);
    EXPECT_EQ(openReferenceWindows(), 1);
}

TEST_F(ReferenceWindowTest, ClosingDestroysTheWindowAndShowingBuildsANewOne) {
    // The weak reference becomes null when the window is destroyed, so it can be tested afterwards
    // where a plain pointer would dangle.
    wxWeakRef<wxFrame> first(&showReference());
    // Copied now, because the control is gone after the close.
    const wxString firstText = textOf(*probe.referenceFrame()).GetValue();
    first->Close();
    settle();
    EXPECT_FALSE(first);
    EXPECT_EQ(probe.referenceFrame(), nullptr);
    EXPECT_EQ(openReferenceWindows(), 0);

    ReferenceFrame& second = showReference();
    EXPECT_EQ(openReferenceWindows(), 1);
    // The contents are compared and not the addresses, since a new window may be given the old
    // one's memory.
    EXPECT_EQ(textOf(second).GetValue(), firstText);
}

}  // namespace

}  // namespace Norv
