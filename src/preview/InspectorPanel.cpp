/*
 * Draws the selected node as a table of rows each frame and turns what the user changes into
 * undoable edits. Build finds the node and hands each input to BuildSlot, which picks an editable
 * field, a field that keys a driving spline, or plain source buttons. Edits go through panelEdits,
 * and Build ends the running gesture once no ImGui item is active. Widget rectangles are recorded
 * on the way for the place lookups. The curve editor's spline is chosen last, after the rows have
 * noted which driven field was touched.
 */
#include "preview/InspectorPanel.h"

#include <algorithm>
#include <cmath>

#include "animation/FloatSplineNode.h"
#include "edit/SplineKeyEdits.h"
#include "edit/ValueEdits.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueSlot.h"
#include "preview/CurveEditor.h"

namespace {

constexpr float NameColumnWidth = 130.0f;
constexpr float UnboundedSpeed = 0.01f;     // per pixel, for values without a range
constexpr float StepsAcrossRange = 200.0f;  // pixels of drag that cross a slot's range
constexpr ImGuiColorEditFlags PickerFlags = ImGuiColorEditFlags_NoSidePreview |
                                            ImGuiColorEditFlags_NoInputs |
                                            ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_Float;

// The numbers of a value of one to four floats, as ImGui edits them.
struct Numbers {
    float v[4] = {0, 0, 0, 0};
    int count = 0;
};
Numbers NumbersOf(float value) { return {{value}, 1}; }
Numbers NumbersOf(const Vec2& value) { return {{value.x, value.y}, 2}; }
Numbers NumbersOf(const Vec3& value) { return {{value.x, value.y, value.z}, 3}; }
Numbers NumbersOf(const Vec4& value) { return {{value.x, value.y, value.z, value.w}, 4}; }
// The way back from NumbersOf: count alone decides which type the edit carries, so it must stay as
// NumbersOf set it.
EditValue ValueOfNumbers(const Numbers& n) {
    switch (n.count) {
        case 1: return n.v[0];
        case 2: return Vec2(n.v[0], n.v[1]);
        case 3: return Vec3(n.v[0], n.v[1], n.v[2]);
        default: return Vec4(n.v[0], n.v[1], n.v[2], n.v[3]);
    }
}

// The current value of a slot's default, or of a value node's own value.
template <int N>
ValueOf<N> CurrentValue(Node& node, Slot* slot) {
    // The casts are unchecked: N must be the type ValueCodec reported for this very slot or node.
    if (slot) return static_cast<ValueSlot<N>&>(*slot).Default();
    return static_cast<StaticValueNode<N>&>(node).value;
}

// Strings must not come here, as whatever is not a float, Vec2 or Vec3 is read as a Vec4.
// ValueField deals with them first.
Numbers CurrentNumbers(Node& node, Slot* slot, int type) {
    switch (type) {
        case FloatType: return NumbersOf(CurrentValue<FloatType>(node, slot));
        case Vec2Type: return NumbersOf(CurrentValue<Vec2Type>(node, slot));
        case Vec3Type: return NumbersOf(CurrentValue<Vec3Type>(node, slot));
        default: return NumbersOf(CurrentValue<Vec4Type>(node, slot));
    }
}

template <int N>
void RangeOfSlot(Slot& slot, float& minimum, float& maximum) {
    const auto& valueSlot = static_cast<ValueSlot<N>&>(slot);
    minimum = valueSlot.minimum;
    maximum = valueSlot.maximum;
}

// A slot's range hint, or an empty one for a value node.
void RangeOf(Slot* slot, int type, float& minimum, float& maximum) {
    // Equal ends stand for "no range", which DragSettings tests with maximum > minimum.
    minimum = maximum = 0.0f;
    if (!slot) return;
    switch (type) {
        case FloatType: return RangeOfSlot<FloatType>(*slot, minimum, maximum);
        case Vec2Type: return RangeOfSlot<Vec2Type>(*slot, minimum, maximum);
        case Vec3Type: return RangeOfSlot<Vec3Type>(*slot, minimum, maximum);
        case Vec4Type: return RangeOfSlot<Vec4Type>(*slot, minimum, maximum);
        default: return;
    }
}

// A drag field's speed and slider bounds from a range hint. The range is soft:
// dragging stops at its ends, but a value already outside it (typed, or from
// the document) is left free, as the range never limits a value.
void DragSettings(const Numbers& numbers, float minimum, float maximum, float& speed, float& low,
                  float& high) {
    const bool ranged = maximum > minimum;
    // A range of 0 to 10 gives 0.05 per pixel, so 200 pixels cross it at any scale.
    speed = ranged ? (maximum - minimum) / StepsAcrossRange : UnboundedSpeed;
    bool inside = ranged;
    // One number outside frees the whole field, as all its components share one pair of bounds.
    // The negated test also counts NaN as outside.
    for (int i = 0; i < numbers.count; ++i)
        if (!(numbers.v[i] >= minimum && numbers.v[i] <= maximum)) inside = false;
    // Low equal to high tells ValueField to pass no bounds. With a range of 0 to 1, a value of 0.5
    // gets the bounds 0 and 1, while 1.5 gets 0 and 0 and can be dragged freely.
    low = inside ? minimum : 0.0f;
    high = inside ? maximum : 0.0f;
}

// ImGui calls this when the typed text no longer fits. Resizing may move the string's storage, so
// Buf has to be pointed at the new place before ImGui writes on.
int ResizeString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// An ImGui text field on a std::string that grows as it is typed into.
bool InputString(const char* id, std::string& text) {
    // ImGui's buffer size counts the closing zero, which capacity() leaves out, hence the + 1.
    return ImGui::InputText(id, text.data(), text.capacity() + 1,
                            ImGuiInputTextFlags_CallbackResize, ResizeString, &text);
}

// ImGui answers for the item submitted last, so this must be called straight after the widget it
// is meant for, before another one is drawn.
InspectorPanel::Place LastItemPlace() { return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

}  // namespace

// The pointer leads into the map that Build clears, so it must not be kept across the next Build.
const InspectorPanel::Place* InspectorPanel::FieldPlace(const std::string& slot) const {
    auto found = fields.find(slot);
    return found == fields.end() ? nullptr : &found->second;
}

const InspectorPanel::Place* InspectorPanel::ColourButtonPlace(const std::string& slot) const {
    auto found = colourButtons.find(slot);
    return found == colourButtons.end() ? nullptr : &found->second;
}

void InspectorPanel::Build(const PanelContext& context, const ImVec2& position,
                           const ImVec2& size) {
    // Emptied first, so that a slot not drawn this time has no place left over from an earlier
    // node or frame.
    fields.clear();
    colourButtons.clear();
    pickerShown = false;
    Node* node = context.directory.Find(context.selection.nodeId);
    if (context.selection.nodeId != shownId) {
        shownId = context.selection.nodeId;
        // The spline touched last belonged to the node shown before; the new node starts from its
        // first driven slot again.
        touchedSplineId = NodeDirectory::NoId;
        typingSlot = nullptr;
    }
    ImGui::SetNextWindowPos(position, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        if (!node) {
            curveSplineId = NodeDirectory::NoId;
            ImGui::TextDisabled("Select a node in the outline or a clip on the timeline");
        } else {
            // Taken once, because a source button among the rows can change the selection while
            // the remaining rows are still drawn for this node.
            const int id = context.selection.nodeId;
            ImGui::Text("%s #%d", NodeDirectory::ClassName(*node).c_str(), id);
            ImGui::Text("name: %s", node->GetName().empty() ? "(none)" : node->GetName().c_str());
            ImGui::Separator();
            if (ImGui::BeginTable("slots", 2, ImGuiTableFlags_SizingStretchProp)) {
                ImGui::TableSetupColumn("slot", ImGuiTableColumnFlags_WidthFixed, NameColumnWidth);
                ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
                // Negative for a node without an editable value of its own, which then gets no
                // "Value" row.
                const int ownType = ValueCodec::NodeType(*node);
                if (ownType >= 0) {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted("Value");
                    ImGui::TableNextColumn();
                    ImGui::PushID("own value");
                    ValueField(context, *node, nullptr, ownType, id);
                    ImGui::PopID();
                }
                for (Slot* slot : node->inputs) BuildSlot(context, *node, *slot, id);
                ImGui::EndTable();
            }
            // Comes after the rows, so that a driven field activated in this frame already counts.
            ChooseCurveSpline(context, *node);
        }
    }
    // ImGui wants End for every Begin, even when Begin returned false for a collapsed window.
    ImGui::End();
    // Releasing the mouse leaves no item active, which closes the undo step; the next drag then
    // starts a new one. Ending it while an item is held would split one drag into many steps.
    if (!ImGui::IsAnyItemActive()) context.panelEdits.EndGesture();
}

void InspectorPanel::BuildSlot(const PanelContext& context, Node& node, Slot& slot, int32_t id) {
    // Every row uses the same widget names, such as "##drag". The slot's address keeps their ImGui
    // ids apart, even for two slots of one name.
    ImGui::PushID(&slot);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(slot.Name().c_str());
    ImGui::TableNextColumn();
    const int type = ValueCodec::SlotType(slot);
    // The order matters: an editable type on its default gets a field, a connected float is then
    // tried for a driving spline, and the rest, including types ValueCodec cannot edit, show only
    // their sources.
    if (type >= 0 && slot.UsesDefault()) ValueField(context, node, &slot, type, id);
    else if (type == FloatType && CurveEditor::DrivingSpline(slot)) DrivenField(context, slot);
    else SourceLinks(context, slot);
    ImGui::PopID();
}

void InspectorPanel::ValueField(const PanelContext& context, Node& node, Slot* slot, int type,
                                int32_t id) {
    const std::string place = slot ? slot->Name() : "Value";
    std::string error;
    // Both kinds of field end here. Drags and the picker pass gesture as true, since they apply a
    // change on many frames; text passes false, as it is applied once. When no edit can be made, a
    // null edit goes to Apply together with the error text.
    auto apply = [&](const EditValue& value, bool gesture) {
        // The slot shown is the slot edited, whatever its name.
        std::optional<SlotHandle> handle = slot ? SlotHandle::Of(node, *slot) : std::nullopt;
        DocumentModel& model = context.edits.Model();
        std::unique_ptr<Edit> edit =
            slot ? (handle ? ValueEdits::SetSlotDefault(model, id, *handle, value, error) : nullptr)
                 : ValueEdits::SetNodeValue(model, id, value, error);
        if (slot && !handle) error = "The slot \"" + slot->Name() + "\" cannot be edited.";
        context.panelEdits.Apply(context.edits.History(), std::move(edit), error, gesture);
    };
    if (type == StringType) {
        // ImGui keeps typed text only while the field is active: it is kept
        // here too, so that the frame the field lets go can still apply it.
        const bool typing = typingSlot == slot;
        std::string shown = typing ? typedText : CurrentValue<StringType>(node, slot);
        ImGui::SetNextItemWidth(-1.0f);
        if (InputString("##text", shown)) {
            typingSlot = slot;
            typedText = shown;
        }
        fields[place] = LastItemPlace();
        // True only on the frame the field lets go, so a whole typed text becomes one edit and not
        // one per key.
        if (ImGui::IsItemDeactivated() && typingSlot == slot) {
            typingSlot = nullptr;
            apply(EditValue(typedText), false);
        }
        return;
    }
    Numbers numbers = CurrentNumbers(node, slot, type);
    float minimum, maximum, speed, low, high;
    RangeOf(slot, type, minimum, maximum);
    DragSettings(numbers, minimum, maximum, speed, low, high);
    bool changed = false;
    // Three and four numbers are both offered as colours. Three have no alpha, so the button is
    // drawn opaque with 1.0.
    if (numbers.count >= 3) {
        const ImVec4 colour(numbers.v[0], numbers.v[1], numbers.v[2],
                            numbers.count == 4 ? numbers.v[3] : 1.0f);
        if (ImGui::ColorButton("##colour", colour)) ImGui::OpenPopup("picker");
        colourButtons[place] = LastItemPlace();
        if (ImGui::BeginPopup("picker")) {
            changed |= numbers.count == 3
                           ? ImGui::ColorPicker3("##picker", numbers.v, PickerFlags)
                           : ImGui::ColorPicker4("##picker", numbers.v,
                                                 PickerFlags | ImGuiColorEditFlags_AlphaBar);
            // Read before EndPopup, while the picker is still the last item.
            picker = LastItemPlace();
            pickerShown = true;
            ImGui::EndPopup();
        }
        ImGui::SameLine();
    }
    ImGui::SetNextItemWidth(-1.0f);
    // The picker and the drag field work on the same numbers, so one edit serves both. Null bounds
    // leave the drag unlimited.
    changed |=
        ImGui::DragScalarN("##drag", ImGuiDataType_Float, numbers.v, numbers.count, speed,
                           high > low ? &low : nullptr, high > low ? &high : nullptr, "%.3f");
    fields[place] = LastItemPlace();
    if (changed) apply(ValueOfNumbers(numbers), true);
}

// Only for a slot whose type is FloatType and that has a driving spline, as BuildSlot has checked:
// the pointer is dereferenced and the slot cast without a test.
void InspectorPanel::DrivenField(const PanelContext& context, Slot& slot) {
    FloatSplineNode& spline = *CurveEditor::DrivingSpline(slot);
    const int splineId = context.directory.IdOf(&spline);
    float value = static_cast<ValueSlot<FloatType>&>(slot).Value();
    // While playing the value moves under the pointer: it is keyed only when paused.
    ImGui::BeginDisabled(!context.paused);
    // Half the width is left for the source buttons that follow on the same line.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.5f);
    const bool changed = ImGui::DragFloat("##driven", &value, UnboundedSpeed, 0.0f, 0.0f, "%.3f");
    fields[slot.Name()] = LastItemPlace();
    ImGui::EndDisabled();
    // A click is enough, without a change of value, to bring this slot's spline into the curve
    // editor.
    if (ImGui::IsItemActivated()) touchedSplineId = splineId;
    if (changed && context.paused && splineId != NodeDirectory::NoId) {
        // The base key that makes the whole value what was asked, whatever
        // noise, beat spikes or the quantizer add at this time.
        const float time = CurveEditor::PlayheadOf(spline);
        // What the spline adds on top of its base curve. If it calculates 5 where the base reads
        // 3, others is 2; a field dragged to 7 then keys the base at 7 - 2 = 5.
        const float others =
            spline.Calculate(time) - spline.components[SplineBase].Interpolate(time);
        std::string error;
        context.panelEdits.Apply(
            context.edits.History(),
            SplineKeyEdits::SetKey(context.edits.Model(), splineId, SplineBase, time,
                                   CurveEditor::KeyAt(spline, SplineBase, time, value - others),
                                   error),
            error, true);
        context.selection.SelectKey(SplineBase, time);
    }
    ImGui::SameLine();
    SourceLinks(context, slot);
}

// A multi slot lists all its raw sources, a single one its source unless it is on its default.
void InspectorPanel::SourceLinks(const PanelContext& context, const Slot& slot) {
    std::vector<Node*> sources;
    if (slot.IsMulti()) sources = slot.RawSources();
    else if (!slot.UsesDefault() && slot.RawSource()) sources.push_back(slot.RawSource());
    bool any = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        const int id = context.directory.IdOf(sources[i]);
        // A source without a number in the directory could not be selected, so it gets no button.
        // When this leaves no button at all, the row says "none".
        if (id == NodeDirectory::NoId) continue;
        // The index tells buttons apart when two sources have the same label or one source is
        // connected twice.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::SmallButton(context.directory.Label(*sources[i]).c_str()))
            context.selection.SelectNode(id);
        ImGui::PopID();
        any = true;
    }
    if (!any) ImGui::TextDisabled("none");
}

void InspectorPanel::ChooseCurveSpline(const PanelContext& context, Node& node) {
    // Matches the exact class; a class derived from FloatSplineNode would be searched for driven
    // slots like other nodes.
    if (typeid(node) == typeid(FloatSplineNode)) {
        curveSplineId = context.selection.nodeId;
        return;
    }
    curveSplineId = NodeDirectory::NoId;
    for (const Slot* slot : node.inputs) {
        const FloatSplineNode* spline = CurveEditor::DrivingSpline(*slot);
        if (!spline) continue;
        const int id = context.directory.IdOf(spline);
        if (id == touchedSplineId) {
            curveSplineId = id;
            return;
        }
        // The first driven slot is kept as a fallback while the search for the touched one goes
        // on. With splines 4 and 9 in that order, touching 9 gives 9, and touching neither gives
        // 4.
        if (curveSplineId == NodeDirectory::NoId) curveSplineId = id;
    }
}
