#pragma once
// The inspector: the selected node's class, id and name and every input slot.
// A value slot on its default is a field to edit: numbers as drag fields whose
// speed and soft range come from the slot's range, three and four numbers also
// as a colour button that opens a colour picker, text as a text field. A
// connected slot names its sources (a click selects one); a float slot that a
// "Float Spline" drives also shows its value, and editing it while paused keys
// the spline at its playhead. Every edit goes through the document's history;
// one drag is one undo step. It also says which spline the curve editor shows.
#include <imgui.h>

#include <map>
#include <string>

#include "preview/PanelContext.h"

class Node;
class Slot;

class InspectorPanel {
public:
    struct Place {
        ImVec2 min, max;
        ImVec2 Centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    };

    // The panel's window, first shown at position with size.
    void Build(const PanelContext& context, const ImVec2& position, const ImVec2& size);

    // The "Float Spline" for the curve editor: the selected node when it is one,
    // else the spline driving the selected node's slot last edited or, before
    // that, its first slot a spline drives; NodeDirectory::NoId when none.
    int CurveSplineId() const { return curveSplineId; }

    // Where the last Build drew a slot's field ("Value" for a value node's
    // own), its colour button, and the open colour picker: null when it did not.
    const Place* FieldPlace(const std::string& slot) const;
    const Place* ColourButtonPlace(const std::string& slot) const;
    const Place* PickerPlace() const { return pickerShown ? &picker : nullptr; }

private:
    void BuildSlot(const PanelContext& context, Node& node, Slot& slot, int32_t id);
    // A field for the value of type on node (slot null: the node's own value).
    void ValueField(const PanelContext& context, Node& node, Slot* slot, int type, int32_t id);
    void DrivenField(const PanelContext& context, Slot& slot);
    void SourceLinks(const PanelContext& context, const Slot& slot);
    void ChooseCurveSpline(const PanelContext& context, Node& node);

    int shownId = -1;  // the node the panel showed last
    int curveSplineId = -1;
    int touchedSplineId = -1;  // the spline behind the driven slot last edited
    // The text of the string field being typed into, applied when it loses focus.
    const Slot* typingSlot = nullptr;
    std::string typedText;
    std::map<std::string, Place> fields;
    std::map<std::string, Place> colourButtons;
    Place picker{};
    bool pickerShown = false;
};
