/*
 * Handlers that list, show and edit the nodes of the open document. The editing ones share one
 * path: read and check the request's members, have ValueEdits or SplineKeyEdits build an Edit,
 * then let ApplyEdit hand it to the session's history and answer with the node's element. Undo and
 * redo move through that same history and answer with its counts instead.
 */
#include <typeindex>

#include "document/SaveDocument.h"
#include "edit/ControlHandlers.h"
#include "edit/EditSession.h"
#include "edit/SplineKeyEdits.h"
#include "edit/ValueEdits.h"
#include "graph/Node.h"
#include "graph/NodeClass.h"

namespace {

// Applies edit as one step of its own and answers with the edited element.
bool ApplyEdit(ControlRequest& request, std::unique_ptr<Edit> edit, int32_t id,
               const std::string& error) {
    // A null edit means it could not be built, and error says why. Callers build the edit in the
    // same argument list that passes error; as a reference, it shows the sentence whichever
    // argument is evaluated first.
    if (!edit) return request.exchange.Fail(error);
    request.session.History().Apply(std::move(edit));
    // The element is written after the edit is applied, so the reply shows the node as it now is.
    return DocumentRequests::AddElement(request, id);
}

void AddCounts(ControlRequest& request) {
    request.exchange.Add("undo", request.session.History().UndoCount());
    request.exchange.Add("redo", request.session.History().RedoCount());
}

bool KeyRequest(ControlRequest& request, bool remove) {
    ControlExchange& exchange = request.exchange;
    DocumentModel& model = request.session.Model();
    int32_t id = 0;
    std::string componentName;
    float time = 0;
    // Reads stop at the first failure, so the error names the first bad member in the order id,
    // component, time.
    if (!exchange.NodeById(model, id) || !exchange.String("component", componentName) ||
        !exchange.Number("time", time))
        return false;
    std::optional<SplineComponentType> component = SplineKeyEdits::ComponentOf(componentName);
    if (!component) return exchange.Fail(SplineKeyEdits::UnknownComponent(componentName));
    std::string error;
    // Removing returns before the key's settings are read, so an "unkey" request needs no "value".
    if (remove)
        return ApplyEdit(request, SplineKeyEdits::RemoveKey(model, id, *component, time, error), id,
                         error);
    KeySettings settings;
    // "value" is required, while the flags keep the defaults of KeySettings when the request
    // leaves them out.
    if (!exchange.Number("value", settings.value) ||
        !exchange.OptionalFlag("autotangent", settings.autotangent) ||
        !exchange.OptionalFlag("breakpoint", settings.breakpoint) ||
        !exchange.OptionalFlag("linear", settings.linear))
        return false;
    return ApplyEdit(request, SplineKeyEdits::SetKey(model, id, *component, time, settings, error),
                     id, error);
}

bool HistoryRequest(ControlRequest& request, bool undo) {
    // Both calls answer false when there is no step to take, which is reported as a failure and
    // not as an empty success.
    const bool done = undo ? request.session.Undo() : request.session.Redo();
    if (!done)
        return request.exchange.Fail(std::string("There is nothing to ") +
                                     (undo ? "undo" : "redo") + ".");
    // Read after the step, so the counts describe the history as the client now finds it.
    AddCounts(request);
    return true;
}

}  // namespace

namespace DocumentRequests {

bool AddElement(ControlRequest& request, int32_t id) {
    const DocumentModel& model = request.session.Model();
    Node* node = model.Find(id);
    const std::string text = node ? SaveElement(DocumentNode{id, node}, model) : std::string();
    // The saver's text is parsed back, so "element" is a JSON object in the reply and not a string
    // holding JSON. AddJSON leaves no sentence of its own, so one failure message serves here for
    // empty and for unparsable text.
    if (text.empty() || !request.exchange.AddJSON("element", text))
        return request.exchange.Fail("The node with the id " + std::to_string(id) +
                                     " is of a class documents cannot hold.");
    return true;
}

bool Nodes(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    rapidjson::Value list(rapidjson::kArrayType);
    const std::vector<DocumentNode>& nodes = request.session.Model().Nodes();
    // Room for the whole document is taken at once, which spares the reply's allocator from
    // growing the array; skipped nodes just leave the list shorter.
    list.Reserve(static_cast<rapidjson::SizeType>(nodes.size()), exchange.allocator);
    for (const DocumentNode& entry : nodes) {
        // As the saver: a node of a class without a name is no part of the text.
        const NodeClass* nodeClass =
            NodeClassRegistry::Instance().FindByType(std::type_index(typeid(*entry.node)));
        if (!nodeClass) continue;
        const std::string& className = nodeClass->DisplayName();
        const std::string& name = entry.node->GetName();
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("id", entry.id, exchange.allocator);
        // Member names are literals and can be referred to, but the class and node names are
        // copied into the reply, which must not depend on the strings they came from.
        item.AddMember(
            "node",
            rapidjson::Value(className.c_str(), static_cast<rapidjson::SizeType>(className.size()),
                             exchange.allocator),
            exchange.allocator);
        item.AddMember("name",
                       rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()),
                                        exchange.allocator),
                       exchange.allocator);
        // PushBack moves item into the list and leaves it null, so a new object is made for the
        // next node. Two elements with one id are both listed, though "get" with that id answers
        // with the later one.
        list.PushBack(item, exchange.allocator);
    }
    exchange.Add("nodes", std::move(list));
    return true;
}

bool Get(ControlRequest& request) {
    int32_t id = 0;
    return request.exchange.NodeById(request.session.Model(), id) && AddElement(request, id);
}

bool Set(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    DocumentModel& model = request.session.Model();
    int32_t id = 0;
    Node* node = exchange.NodeById(model, id);
    if (!node) return false;
    std::string slotName;
    // The mere presence of "slot" decides the target: with it the slot's default is set, without
    // it the node's own value.
    const bool toSlot = exchange.Has("slot");
    if (toSlot && !exchange.String("slot", slotName)) return false;
    // The result is dropped on purpose: this reports a missing "value" before problems with the
    // target, and the member is read further down once its type is known.
    if (!exchange.Find("value")) return false;
    // The target first: its type says how the value is read.
    std::string error;
    std::optional<SlotHandle> handle;
    int type = -1;
    std::string what = ValueEdits::Label(id);
    if (toSlot) {
        handle = SlotHandle::Named(*node, slotName);
        Slot* slot = handle ? handle->Resolve(*node) : nullptr;
        // An unknown slot name and a slot that holds no such value both give -1 and share the
        // refusal below.
        type = slot ? ValueCodec::SlotType(*slot) : -1;
        what += " \"" + slotName + "\"";
    } else {
        type = ValueCodec::NodeType(*node);
    }
    if (type < 0) {
        // The edit's own sentence: no such slot, not a value slot or node.
        if (toSlot) ValueEdits::SetSlotDefault(model, id, slotName, EditValue(0.0f), error);
        else ValueEdits::SetNodeValue(model, id, EditValue(0.0f), error);
        return exchange.Fail(error);
    }
    std::optional<EditValue> value = exchange.Value("value", type, what);
    if (!value) return false;
    // For a slot, handle holds a value here, because type could not have left -1 without it.
    std::unique_ptr<Edit> edit = toSlot
                                     ? ValueEdits::SetSlotDefault(model, id, *handle, *value, error)
                                     : ValueEdits::SetNodeValue(model, id, *value, error);
    return ApplyEdit(request, std::move(edit), id, error);
}

bool Key(ControlRequest& request) { return KeyRequest(request, false); }
bool Unkey(ControlRequest& request) { return KeyRequest(request, true); }
bool Undo(ControlRequest& request) { return HistoryRequest(request, true); }
bool Redo(ControlRequest& request) { return HistoryRequest(request, false); }

}  // namespace DocumentRequests
