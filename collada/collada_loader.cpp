#include "collada/collada_loader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <vector>

#include "collada/streaming_reader.h"
#include "collada/text_parse.h"

namespace {

// No network, no external entities or DTD loading, no entity substitution into the tree.
// XML_PARSE_HUGE lifts the 10 MB text-node limit that real exporters' arrays exceed; it also
// lifts the parser's own entity-amplification guard, so entity declarations are refused
// outright by the reader. COLLADA documents have no use for them.
constexpr int kParseOptions = XML_PARSE_HUGE | XML_PARSE_NONET;

// Text, then attributes: derived classes rely on this order (an array's count attribute
// overrides the count found in its text).
void applyTextAndAttributes(xmlNode* node, CEl_Base& element) {
    xmlNode* first = node->children;
    const char* text = first && first->type == XML_TEXT_NODE ? reinterpret_cast<const char*>(first->content) : nullptr;
    if (text && hasNonBlank(text)) {
        element.setText(text);
    }
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || !attribute->children) continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        if (value) {
            element.setAttribute(reinterpret_cast<const char*>(attribute->name), reinterpret_cast<const char*>(value));
            xmlFree(value);
        }
    }
}

struct WalkFrame {
    xmlNode* next;  // next sibling to visit
    CEl_Base* context;
    const SchemaEntry* table;
};

// Depth-first over the DOM with an explicit stack, so nesting depth cannot exhaust the call
// stack. Each element is made, filled and attached before its children are visited.
void walk(xmlNode* firstChild, CEl_Collada& document) {
    std::vector<WalkFrame> stack;
    stack.push_back({firstChild, &document, topLevelSchema()});
    while (!stack.empty()) {
        WalkFrame& frame = stack.back();
        xmlNode* node = frame.next;
        if (!node) {
            stack.pop_back();
            continue;
        }
        frame.next = node->next;
        CEl_Base* context = frame.context;
        const SchemaEntry* table = frame.table;
        if (node->type != XML_ELEMENT_NODE || !node->name) continue;
        const SchemaEntry* row = findSchemaEntry(table, reinterpret_cast<const char*>(node->name));
        if (!row) continue;  // not understood: skipped with its subtree

        CEl_Base* made = context;
        if (!(row->flags & SchemaTransparent)) {
            std::unique_ptr<CEl_Base> element = createElement(row->typeId, context);
            made = nullptr;
            if (element) {
                applyTextAndAttributes(node, *element);
                if (context->addChild(element.get())) made = document.registry().add(std::move(element));
            }
        }
        if (made && node->children) stack.push_back({node->children, made, row->children ? row->children : table});
    }
}

std::unique_ptr<CEl_Collada> buildDocument(xmlNode* root) {
    if (!root || !root->name || !equalsNoCase(reinterpret_cast<const char*>(root->name), "collada")) return nullptr;
    auto document = std::make_unique<CEl_Collada>();
    for (xmlAttr* attribute = root->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || !attribute->children) continue;
        xmlChar* value = xmlNodeListGetString(root->doc, attribute->children, 1);
        if (value) {
            document->setAttribute(reinterpret_cast<const char*>(attribute->name), reinterpret_cast<const char*>(value));
            xmlFree(value);
        }
    }
    walk(root->children, *document);
    document->registry().resolveAll();
    return document;
}

}  // namespace

void InitColladaParser() {
    LIBXML_TEST_VERSION;
    xmlInitParser();
}

void ShutdownColladaParser() {
    // Releasing the parser's global state is left to process exit: another thread may still
    // be parsing (tests, the GUI's next conversion), and libxml2 does not support cleaning up
    // under a live parser.
}

std::unique_ptr<CEl_Collada> buildColladaDocument(const void* rootElement) {
    // The caller's tree is left as it was.
    return buildDocument(static_cast<xmlNode*>(const_cast<void*>(rootElement)));
}

std::unique_ptr<CEl_Collada> parseColladaFile(const char* path, Diagnostics& diagnostics) {
    if (!path) return nullptr;
    StreamedDocument read = readColladaStream(path, nullptr, 0, kParseOptions);
    // Well-formed XML whose root is not a COLLADA element is not a scene either; say so, or the
    // conversion would end with no word of why.
    if (!read.document) diagnostics.message("Failed to parse %s\n", path);
    return std::move(read.document);
}

std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label,
                                                Diagnostics& diagnostics) {
    if (!data || size > static_cast<size_t>(INT32_MAX)) return nullptr;
    StreamedDocument read =
        readColladaStream(label, data, size, kParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!read.parsed) diagnostics.message("Failed to parse %s\n", label ? label : "");
    return std::move(read.document);
}

std::unique_ptr<CEl_Collada> parseColladaFile(const char* path) {
    Diagnostics dropped;
    return parseColladaFile(path, dropped);
}

std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label) {
    Diagnostics dropped;
    return parseColladaMemory(data, size, label, dropped);
}

std::unique_ptr<CEl_Collada> readColladaDocument(const char* path, Diagnostics& diagnostics) {
    if (!path) return nullptr;
    diagnostics.message("Parsing %s", path);
    std::unique_ptr<CEl_Collada> document = parseColladaFile(path, diagnostics);
    diagnostics.message("Complete.\n");
    return document;
}
