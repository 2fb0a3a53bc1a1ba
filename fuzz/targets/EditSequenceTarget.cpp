// Sequences of edits over the bundled production, read from the input's
// bytes: values and slot defaults set and spline keys set and removed through
// the control port (in every form a value takes), clips dragged as a panel's
// gestures with a port request now and then in the middle, nodes added,
// removed, connected, disconnected, duplicated, renamed and moved, undos and
// redos. Whatever the sequence, every document saved on the way loads without
// an error, undoing every step gives the original document's bytes, and
// redoing every step the bytes it had at the end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzEngine.h"
#include "FuzzTargets.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "document/ValueCodec.h"
#include "edit/ControlDispatcher.h"
#include "edit/StillTransport.h"
#include "edit/EditSession.h"
#include "edit/ValueEdits.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "scene/ClipNode.h"
#include "animation/FloatSplineNode.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {


// The input's bytes as small numbers, zero once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool Left() const { return at < size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
    size_t Pick(size_t count) {
        const size_t value = static_cast<size_t>(Next()) << 8 | Next();
        return count ? value % count : 0;
    }
    // Quarters from -32 to 31.75: exact in a float and in the shortest text.
    float Number() { return static_cast<float>(static_cast<int8_t>(Next())) / 4.0f; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

struct SlotTarget {
    int32_t id;
    std::string name;
    int type;
};

struct Targets {
    std::vector<std::pair<int32_t, int>> valueNodes;  // id, value type
    std::vector<SlotTarget> slots;
    std::vector<int32_t> splines;
    std::vector<int32_t> clips;
};

Targets FindTargets(const DocumentModel& model) {
    Targets targets;
    for (const DocumentNode& entry : model.Nodes()) {
        const Node& node = *entry.node;
        if (model.Find(entry.id) != entry.node) continue;  // an id named twice: the later one
        if (const int type = ValueCodec::NodeType(node); type >= 0)
            targets.valueNodes.emplace_back(entry.id, type);
        if (typeid(node) == typeid(FloatSplineNode)) targets.splines.push_back(entry.id);
        if (typeid(node) == typeid(ClipNode)) targets.clips.push_back(entry.id);
        for (Slot* slot : node.inputs) {
            const int type = ValueCodec::SlotType(*slot);
            // Stub texts would rebuild programs: values are enough here.
            if (type < 0 || type == StringType || node.FindInput(slot->Name()) != slot) continue;
            targets.slots.push_back({entry.id, slot->Name(), type});
        }
    }
    return targets;
}

// A value of type as a request writes it: an array or an object for vectors.
std::string ValueText(Bytes& bytes, int type) {
    auto number = [&bytes] { return std::to_string(bytes.Number()); };
    if (type == FloatType) return number();
    const int count = type == Vec2Type ? 2 : type == Vec3Type ? 3 : 4;
    const bool asObject = bytes.Next() & 1;
    static const char* const names[] = {"x", "y", "z", "w"};
    std::string text = asObject ? "{" : "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ", ";
        if (asObject) text += std::string("\"") + names[i] + "\": ";
        text += number();
    }
    return text + (asObject ? "}" : "]");
}

std::string SetRequest(Bytes& bytes, const Targets& targets) {
    if (bytes.Next() & 1 && !targets.valueNodes.empty()) {
        const auto& [id, type] = targets.valueNodes[bytes.Pick(targets.valueNodes.size())];
        return R"({"do": "set", "id": )" + std::to_string(id) + R"(, "value": )" +
               ValueText(bytes, type) + "}";
    }
    if (targets.slots.empty()) return R"({"do": "state"})";
    const SlotTarget& slot = targets.slots[bytes.Pick(targets.slots.size())];
    return R"({"do": "set", "id": )" + std::to_string(slot.id) + R"(, "slot": ")" + slot.name +
           R"(", "value": )" + ValueText(bytes, slot.type) + "}";
}

std::string KeyRequest(Bytes& bytes, const Targets& targets, const DocumentModel& model) {
    if (targets.splines.empty()) return R"({"do": "state"})";
    const int32_t id = targets.splines[bytes.Pick(targets.splines.size())];
    static const char* const components[] = {"base", "noise", "beat_spike_frequency",
                                             "beat_spike_intensity", "beat_quantizer"};
    const int component = bytes.Next() % 5;
    const std::string head = R"({"do": ")";
    const std::string where = R"(", "id": )" + std::to_string(id) + R"(, "component": ")" +
                              components[component] + R"(", "time": )";
    const Node* spline = model.Find(id);
    if (!spline) return R"({"do": "state"})";  // removed meanwhile
    const auto& keys = static_cast<const FloatSplineNode*>(spline)->components[component].keys;
    if (!keys.empty() && bytes.Next() % 3 == 0)
        return head + "unkey" + where + std::to_string(keys[bytes.Pick(keys.size())].time) + "}";
    const std::string time = std::to_string(static_cast<float>(bytes.Next() % 64) / 2.0f);
    const uint8_t flags = bytes.Next();
    return head + "key" + where + time + R"(, "value": )" + std::to_string(bytes.Number()) +
           R"(, "autotangent": )" + (flags & 1 ? "true" : "false") + R"(, "breakpoint": )" +
           (flags & 2 ? "true" : "false") + R"(, "linear": )" + (flags & 4 ? "true" : "false") +
           "}";
}

// A clip dragged over a few frames, as the timeline does it.
void DragClip(Bytes& bytes, const Targets& targets, EditSession& session, ControlDispatcher& port) {
    if (targets.clips.empty()) return;
    const int32_t id = targets.clips[bytes.Pick(targets.clips.size())];
    EditHistory& history = session.History();
    history.BeginGesture();
    const int frames = 1 + bytes.Next() % 6;
    const int requestAt = bytes.Next() % 8;  // past the last frame: none
    for (int frame = 0; frame < frames; ++frame) {
        if (frame == requestAt) port.Handle(SetRequest(bytes, targets));
        const std::pair<const char*, float> slots[] = {
            {"Start time", static_cast<float>(bytes.Next() % 128) / 2.0f},
            {"Clip Length", static_cast<float>(1 + bytes.Next() % 32)},
            {"Track", static_cast<float>(bytes.Next() % 8)}};
        for (const auto& [slot, value] : slots) {
            std::string error;
            history.ApplyInGesture(
                ValueEdits::SetSlotDefault(session.Model(), id, slot, EditValue(value), error));
        }
    }
    history.EndGesture();
}

// A structure request on nodes the document has now.
std::string StructureRequest(Bytes& bytes, const DocumentModel& model) {
    static const char* const classes[] = {
        "Float",    "Vec3",           "Vec4",       "Camera",         "Scene",
        "Drawable", "Clip",           "Scene Time", "Floats To Vec3", "Float Spline",
        "Graph",    "Solid Material", "Material",   "Pass",           "Global Time"};
    const std::vector<DocumentNode>& nodes = model.Nodes();
    auto anyId = [&] { return std::to_string(nodes[bytes.Pick(nodes.size())].id); };
    const uint8_t kind = bytes.Next() % 8;
    if (nodes.empty() || kind == 0)
        return std::string(R"({"do": "add", "node": ")") +
               classes[bytes.Next() % (sizeof classes / sizeof classes[0])] + R"("})";
    if (kind == 1) return R"({"do": "remove", "ids": [)" + anyId() + "]}";
    if (kind == 2) return R"({"do": "duplicate", "ids": [)" + anyId() + ", " + anyId() + "]}";
    if (kind == 3) return R"({"do": "rename", "id": )" + anyId() + R"(, "name": "n"})";
    if (kind == 4)
        return R"({"do": "move", "id": )" + anyId() + R"(, "x": )" +
               std::to_string(bytes.Number()) + R"(, "y": 3})";
    // A slot of a node the document has, and another node for it.
    const DocumentNode& to = nodes[bytes.Pick(nodes.size())];
    if (to.node->inputs.empty()) return R"({"do": "state"})";
    const Slot& slot = *to.node->inputs[bytes.Pick(to.node->inputs.size())];
    const std::string where =
        R"(, "to": )" + std::to_string(to.id) + R"(, "slot": ")" + slot.Name() + "\"";
    if (kind == 5 && slot.IsMulti() && slot.Count()) {
        const int32_t* from = model.IdOf(slot.RawSources()[bytes.Pick(slot.Count())]);
        if (from)
            return R"({"do": "disconnect")" + where + R"(, "from": )" + std::to_string(*from) + "}";
    }
    if (kind == 5) return R"({"do": "disconnect")" + where + "}";
    return R"({"do": "connect", "from": )" + anyId() + where + "}";
}

// A saved text that does not load as it was written means a lost edit.
void CheckLoads(const std::string& text);

std::string Saved(const DocumentModel& model) {
    std::string text;
    SaveDocument(model.Nodes(), model, text);
    return text;
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CountErrors(void* target, const LogRecord& record) {
    if (record.level == Error) ++*static_cast<int*>(target);
}

void CheckLoads(const std::string& text) {
    int errors = 0;
    Logger::Instance().AddListener(&errors, CountErrors);
    std::vector<DocumentNode> loaded;
    LoadDocumentNodes(text.c_str(), loaded);
    Logger::Instance().RemoveListener(&errors, CountErrors);
    DocumentModel reloaded;
    reloaded.Adopt(std::move(loaded));
    const std::string again = Saved(reloaded);
    reloaded.Free();
    if (errors) Fail("A saved document does not load without an error");
    if (again != text) Fail("A saved document does not load to the same bytes");
}

}  // namespace

int FuzzEditSequence(const uint8_t* data, size_t size) {
    FuzzEngine::UseOpenGL();  // the production's textures and meshes reach the driver
    static const std::string text = [] {
        size_t length = 0;
        std::unique_ptr<char[]> file =
            System::ReadFile(System::ToWide(CADENCE_SOURCE_DIR "/production/demo.vtr"), &length);
        if (!file) Fail("The bundled production cannot be read");
        return std::string(file.get(), length);
    }();
    std::vector<DocumentNode> loaded;
    LoadDocumentNodes(text.c_str(), loaded);
    DocumentModel model;
    model.Adopt(std::move(loaded));
    const std::string original = Saved(model);
    const Targets targets = FindTargets(model);
    EditSession session;
    session.Attach(&model);
    StillTransport transport;
    ControlDispatcher port(session, transport);

    Bytes bytes(data, size);
    int structureEdits = 0;
    while (bytes.Left()) {
        // Value requests and drags name the targets the document began with:
        // once structure edits have come, they may have gone (a refusal then).
        switch (bytes.Next() % 7) {
            case 0:
            case 1: port.Handle(SetRequest(bytes, targets)); break;
            case 2: port.Handle(KeyRequest(bytes, targets, model)); break;
            case 3: DragClip(bytes, targets, session, port); break;
            case 4: session.History().Undo(); break;
            case 5: session.History().Redo(); break;
            default:
                port.Handle(StructureRequest(bytes, model));
                if (++structureEdits % 16 == 0) CheckLoads(Saved(model));
                break;
        }
    }
    const std::string end = Saved(model);
    CheckLoads(end);
    while (session.History().Undo()) {}
    if (Saved(model) != original) Fail("Undoing every step does not give the original bytes");
    while (session.History().Redo()) {}
    if (Saved(model) != end) Fail("Redoing every step does not give the bytes of the end");
    session.Detach();
    model.Free();
    return 0;
}
