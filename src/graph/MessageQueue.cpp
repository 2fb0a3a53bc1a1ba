#include "graph/MessageQueue.h"

#include <algorithm>
#include <functional>

#include "graph/Node.h"
#include "graph/Slot.h"
#include "system/Logger.h"

MessageQueue& MessageQueue::Instance() {
    static MessageQueue* instance = new MessageQueue();
    return *instance;
}

bool MessageQueue::Order::operator()(const Message& a, const Message& b) const {
    std::less<const void*> byAddress;
    if (a.target != b.target) return byAddress(a.target, b.target);
    if (a.sender != b.sender) return byAddress(a.sender, b.sender);
    if (a.slot != b.slot) return byAddress(a.slot, b.slot);
    return a.code < b.code;
}

size_t MessageQueue::Hash::operator()(const Message& m) const {
    std::hash<const void*> address;
    size_t h = address(m.target);
    h = h * 31 + address(m.sender);
    h = h * 31 + address(m.slot);
    return h * 31 + static_cast<size_t>(m.code);
}

bool MessageQueue::Equal::operator()(const Message& a, const Message& b) const {
    return a.target == b.target && a.sender == b.sender && a.slot == b.slot && a.code == b.code;
}

void MessageQueue::Post(Node* sender, Node* target, int32_t code, Slot* slot) {
    Message message{sender, target, slot, code};
    if (!pending.insert(message).second) return;  // the pending one stands for both
    queue.push_back(message);
    if (draining) return;  // the running drain delivers it
    draining = true;
    Drain();
    deliveredThisDrain.clear();
    draining = false;
}

void MessageQueue::RemoveMessagesFor(Node* target) {
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [target](const Message& m) { return m.target == target; }),
                queue.end());
    for (auto it = pending.begin(); it != pending.end();) {
        it = it->target == target ? pending.erase(it) : std::next(it);
    }
}

void MessageQueue::Drain() {
    while (!queue.empty()) {
        Message message = queue.front();
        queue.pop_front();
        pending.erase(message);  // from here on an equal record may be posted again
        if (!IsCircling(message)) Deliver(message);
    }
}

bool MessageQueue::IsCircling(const Message& message) {
    int deliveries = ++deliveredThisDrain[message];
    if (deliveries <= MaxRedeliveries) return false;
    if (deliveries == MaxRedeliveries + 1) {
        LOG_ERROR("Messages circle through node \"%s\" (type %d): its inputs form a cycle; "
                  "delivery stops here.",
                  message.target->GetName().c_str(), message.target->type);
    }
    return true;
}

void MessageQueue::Deliver(const Message& message) {
    Node* target = message.target;
    switch (message.code) {
        case ConnectionChanged: {
            bool ready = true;
            for (Slot* slot : target->inputs) {
                if (!slot->IsMulti() && !slot->Source()) ready = false;
            }
            target->ready = ready;
            Post(message.sender, target, StructureChanged, message.slot);
            target->ForEachObserver(
                [&](NodeObserver& observer) { observer.OnConnectionChanged(message.slot); });
            break;
        }
        case StructureChanged:
            target->NotifyDependents(StructureChanged);
            break;
        case OutputChanged:
            target->NotifyDependents(OutputChanged);
            target->ForEachObserver([](NodeObserver& observer) { observer.OnOutputChanged(); });
            break;
        case NameChanged:
            target->ForEachObserver([](NodeObserver& observer) { observer.OnNameChanged(); });
            break;
        default:
            break;
    }
    target->HandleMessage(message);
}
