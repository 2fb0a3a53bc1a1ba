/*
 * Makes the edits that rename or move a node. Rename and Move find the node, read its present
 * value as the one to return to, and hand back an edit that is not yet applied, or null with a
 * sentence in error. One template serves both, with a write function that sets the field, and it
 * looks the node up by id at each write.
 */
#include "edit/NodeEdits.h"

#include <cmath>

#include "edit/DocumentModel.h"
#include "edit/EditValue.h"
#include "edit/ValueEdits.h"
#include "graph/Node.h"

namespace {

// A name or a position of one node, before and after.
template <typename T>
class NodeFieldEdit : public Edit {
public:
    using Write = void (*)(Node& node, const T& value);
    NodeFieldEdit(DocumentModel& model, int32_t id, T before, T after, Write write,
                  const char* what)
        : model(model),
          id(id),
          before(std::move(before)),
          after(std::move(after)),
          write(write),
          what(what) {}

    void Apply() override { Put(after); }
    void Revert() override { Put(before); }
    // Absorb replaces after and leaves before alone, so a drag from 10 through 20 back to 10 ends
    // up as no change.
    bool Changes() const override { return !(before == after); }
    std::string Describe() const override {
        return std::string(what) + " " + ValueEdits::Label(id) + " to " + Text(after);
    }
    bool Absorb(const Edit& later) override {
        auto* same = dynamic_cast<const NodeFieldEdit<T>*>(&later);
        // The cast already rejects edits of another value type; comparing write keeps apart two
        // fields that share a type.
        if (!same || same->id != id || same->write != write || &same->model != &model) return false;
        after = same->after;
        return true;
    }

private:
    void Put(const T& value) {
        // An id that the model no longer finds makes this a no-op.
        if (Node* node = model.Find(id)) write(*node, value);
    }
    static std::string Text(const std::string& name) { return "\"" + name + "\""; }
    static std::string Text(const Vec2& position) { return DescribeEditValue(position); }

    DocumentModel& model;
    const int32_t id;
    const T before;
    T after;
    const Write write;
    // Kept as a bare pointer, so the text must outlive the edit; both makers pass string literals.
    const char* what;
};

Node* Find(DocumentModel& model, int32_t id, std::string& error) {
    Node* node = model.Find(id);
    if (!node) error = "No node has the id " + std::to_string(id) + ".";
    return node;
}

}  // namespace

namespace NodeEdits {

std::unique_ptr<Edit> Rename(DocumentModel& model, int32_t id, const std::string& name,
                             std::string& error) {
    Node* node = Find(model, id, error);
    if (!node) return nullptr;
    return std::make_unique<NodeFieldEdit<std::string>>(
        model, id, node->GetName(), name,
        [](Node& target, const std::string& value) { target.SetName(value); }, "renamed");
}

std::unique_ptr<Edit> Move(DocumentModel& model, int32_t id, Vec2 position, std::string& error) {
    Node* node = Find(model, id, error);
    if (!node) return nullptr;
    // Checked first because floor passes infinities and NaN through unchanged.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        error = "A position must be finite.";
        return nullptr;
    }
    // Rounds towards negative infinity: 12.7 becomes 12 and -0.5 becomes -1. The old position is
    // stored unrounded, so undo restores it exactly.
    const Vec2 floored(std::floor(position.x), std::floor(position.y));
    return std::make_unique<NodeFieldEdit<Vec2>>(
        model, id, node->GetPosition(), floored,
        [](Node& target, const Vec2& value) { target.SetPosition(value.x, value.y); }, "moved");
}

}  // namespace NodeEdits
