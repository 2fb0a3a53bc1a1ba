#pragma once
// The graph panel's menu of node classes to add, opened at the pointer: the
// author types to filter the class names, moves through them with the arrows
// and takes one with Enter or a click; Escape or a click elsewhere closes it.
// While it is open it takes the typed characters and the keys it uses.
// When a wire's loose end opened it, only the classes that fit the wire are
// offered. It adds nothing itself: Build answers the class picked.
#include <imgui.h>

#include <string>
#include <vector>

#include "preview/NodeCatalogue.h"

struct MenuChoice {
    std::string className;
    std::string slotName;  // the new node's slot that takes the wire, "" for its output
};

class AddNodeMenu {
public:
    void Open(ImVec2 screenPosition, const ClassFit& fit);
    void Close() { open = false; }
    bool IsOpen() const { return open; }
    // Builds the open menu; true with choice when a class was picked (the menu closes then).
    bool Build(MenuChoice& choice);

    // The classes of catalogue whose name contains filter (ignoring case) and
    // that fit, the exact name first, then those it begins, then the others.
    static std::vector<MenuChoice> Offered(const std::vector<CatalogueClass>& catalogue,
                                           const std::string& filter, const ClassFit& fit);
    const std::vector<MenuChoice>& Shown() const { return shown; }
    const std::string& Filter() const { return filter; }
    int Highlighted() const { return highlighted; }

private:
    bool open = false;
    bool justOpened = false;
    ImVec2 position;
    ClassFit fit;
    std::string filter;
    std::vector<MenuChoice> shown;
    int highlighted = 0;
};
