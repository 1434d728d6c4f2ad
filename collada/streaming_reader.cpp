#include "collada/streaming_reader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "collada/data_source.h"
#include "collada/number_list_reading.h"
#include "collada/text_parse.h"

namespace {

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The name libxml2's tree would give: a prefix that no namespace declares stays in the name.
std::string qualifiedName(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    std::string name;
    if (prefix && !uri) {
        name = chars(prefix);
        name += ':';
    }
    if (localName) name += chars(localName);
    return name;
}

// Without entity substitution the parser hands attribute values over with every '&' kept as
// the reference "&#38;" (entities other than the predefined ones are refused); the tree
// would hold the plain character.
std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
    std::string value(chars(begin), static_cast<size_t>(end - begin));
    size_t at = value.find("&#38;");
    if (at == std::string::npos) return value;
    std::string plain;
    plain.reserve(value.size());
    size_t from = 0;
    for (; at != std::string::npos; at = value.find("&#38;", from)) {
        plain.append(value, from, at - from);
        plain += '&';
        from = at + 5;
    }
    plain.append(value, from, std::string::npos);
    return plain;
}

// An attribute as the reader found it: name and value.
using ElementAttribute = std::pair<std::string, std::string>;

// The number lists that hold a document's bulk. Their parents do not look at them while the
// tree is built, so they are attached ahead of their text, which is then read as it arrives.
bool readAsTextArrives(int32_t typeId) { return typeId == TypeFloatArray || typeId == TypeP; }

// One open XML element.
struct OpenElement {
    CEl_Base* context = nullptr;              // receives the children; null = subtree skipped
    const SchemaEntry* table = nullptr;       // table for the children
    std::unique_ptr<CEl_Base> pending;        // made, not yet given text, attributes, parent
    CEl_Base* parent = nullptr;               // the element `pending` will be attached to
    std::vector<ElementAttribute> attributes;  // of `pending`, or those a number list takes last
    bool collectingText = false;              // still in the element's first run of text
    // A number list attached ahead of its text, which the reader's list reading takes.
    CEl_Float_Array* floats = nullptr;
    CEl_Index_List* indices = nullptr;
    size_t list = 0;  // its number in the list reading
};

// A number list whose values (and then the attributes kept back) are set once the parse ends.
struct ListAwaitingValues {
    CEl_Float_Array* floats = nullptr;
    CEl_Index_List* indices = nullptr;
    size_t list = 0;
    std::vector<ElementAttribute> attributes;
};

struct ReaderState {
    std::unique_ptr<CEl_Collada> document;
    std::vector<OpenElement> open;
    std::string text;  // first run of text of the innermost pending element
    // The first run of text of each number list, read as it arrives.
    NumberListReading lists;
    std::vector<ListAwaitingValues> awaitingValues;
    bool rootSeen = false;
    bool entityDeclared = false;
    bool outOfMemory = false;

    // Attaches a number list ahead of its text: names and ids now (other readers of the tree
    // may look them up), what must follow the text (an array's count) is kept back. A list
    // its parent refuses takes no text.
    void attachNumberList(OpenElement& element) {
        std::unique_ptr<CEl_Base> made = std::move(element.pending);
        std::vector<ElementAttribute> late;
        for (ElementAttribute& attribute : element.attributes) {
            if (equalsNoCase(attribute.first.c_str(), "count")) {
                late.push_back(std::move(attribute));
            } else {
                made->setAttribute(attribute.first.c_str(), attribute.second.c_str());
            }
        }
        element.attributes = std::move(late);
        auto* floats = dynamic_cast<CEl_Float_Array*>(made.get());
        auto* indices = dynamic_cast<CEl_Index_List*>(made.get());
        if (!element.parent->addChild(made.get())) {
            element.collectingText = false;
            element.attributes.clear();
            return;
        }
        element.context = document->registry().add(std::move(made));
        element.floats = floats;
        element.indices = indices;
        element.list = lists.begin(floats ? NumberListReading::Kind::Floats : NumberListReading::Kind::Indices);
    }

    // Gives the innermost pending element its text and attributes and attaches it, as the
    // DOM walk does before it visits any child.
    void settle(OpenElement& element) {
        element.collectingText = false;
        if (element.floats || element.indices) {
            lists.end();
            awaitingValues.push_back({element.floats, element.indices, element.list, std::move(element.attributes)});
            element.attributes.clear();
            element.floats = nullptr;
            element.indices = nullptr;
            return;
        }
        if (!element.pending) return;
        std::unique_ptr<CEl_Base> made = std::move(element.pending);
        if (hasNonBlank(text)) made->setText(text.c_str());
        text.clear();
        for (const ElementAttribute& attribute : element.attributes) {
            made->setAttribute(attribute.first.c_str(), attribute.second.c_str());
        }
        element.attributes.clear();
        element.context = element.parent->addChild(made.get()) ? document->registry().add(std::move(made)) : nullptr;
    }

    // Once every list is read: gives each number list its values, then the attributes that
    // must follow them, in document order.
    void giveListsTheirValues() {
        for (ListAwaitingValues& awaiting : awaitingValues) {
            CEl_Base* element = awaiting.floats ? static_cast<CEl_Base*>(awaiting.floats) : awaiting.indices;
            if (awaiting.floats) awaiting.floats->setValues(lists.takeFloats(awaiting.list));
            if (awaiting.indices) awaiting.indices->setValues(lists.takeIndices(awaiting.list));
            for (const ElementAttribute& attribute : awaiting.attributes) {
                element->setAttribute(attribute.first.c_str(), attribute.second.c_str());
            }
        }
        awaitingValues.clear();
    }

    // Any event but text ends the first run of text of the innermost element.
    void endTextRun() {
        if (!open.empty()) open.back().collectingText = false;
    }
};

ReaderState& stateOf(void* context) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    return *static_cast<ReaderState*>(parser->_private);
}

void startElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int,
                    const xmlChar**, int attributeCount, int defaultedCount, const xmlChar** attributes) {
    ReaderState& state = stateOf(context);
    const std::string name = qualifiedName(localName, prefix, uri);
    // Attributes filled in from the document type are not part of the element as read.
    const int given = attributeCount - defaultedCount;
    auto forEachAttribute = [&](auto&& visit) {
        for (int i = 0; i < given; ++i) {
            const xmlChar** a = attributes + 5 * i;
            if (!a[0] || !a[3] || !a[4]) continue;
            visit(qualifiedName(a[0], a[1], a[2]), attributeValue(a[3], a[4]));
        }
    };

    if (!state.rootSeen) {
        state.rootSeen = true;
        OpenElement root;
        if (equalsNoCase(name.c_str(), "collada")) {
            state.document = std::make_unique<CEl_Collada>();
            forEachAttribute([&](const std::string& n, const std::string& v) { state.document->setAttribute(n.c_str(), v.c_str()); });
            root.context = state.document.get();
            root.table = topLevelSchema();
        }
        state.open.push_back(std::move(root));
        return;
    }

    if (state.open.empty()) return;  // nothing follows the root in a document that parses
    OpenElement& parent = state.open.back();
    state.settle(parent);
    OpenElement element;
    const SchemaEntry* row = parent.context ? findSchemaEntry(parent.table, name.c_str()) : nullptr;
    if (row) {
        element.table = row->children ? row->children : parent.table;
        if (row->flags & SchemaTransparent) {
            element.context = parent.context;
        } else {
            element.pending = createElement(row->typeId, parent.context);
            if (element.pending) {
                element.parent = parent.context;
                element.collectingText = true;
                forEachAttribute([&](std::string n, std::string v) { element.attributes.emplace_back(std::move(n), std::move(v)); });
                if (readAsTextArrives(row->typeId)) state.attachNumberList(element);
            }
        }
    }
    state.text.clear();
    state.open.push_back(std::move(element));
}

void endElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    ReaderState& state = stateOf(context);
    if (state.open.empty()) return;
    state.settle(state.open.back());
    state.open.pop_back();
    state.endTextRun();
}

void characters(void* context, const xmlChar* text, int length) {
    ReaderState& state = stateOf(context);
    if (state.open.empty() || length <= 0) return;
    const OpenElement& element = state.open.back();
    if (!element.collectingText) return;
    if (element.floats || element.indices) {
        state.lists.add(chars(text), static_cast<size_t>(length));
    } else {
        state.text.append(chars(text), static_cast<size_t>(length));
    }
}

// Exceptions must not cross libxml2's frames: running out of memory on a huge text stops the
// parse, and the document counts as not parsed.
template <typename Handler>
void guarded(void* context, Handler&& handler) {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        stateOf(context).outOfMemory = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }
}

void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                    const xmlChar** attributes) {
    guarded(context, [&] {
        startElement(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                     attributes);
    });
}

void onEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    guarded(context, [&] { endElement(context, localName, prefix, uri); });
}

void onCharacters(void* context, const xmlChar* text, int length) {
    guarded(context, [&] { characters(context, text, length); });
}

void onOtherContent(void* context, const xmlChar*, int) { stateOf(context).endTextRun(); }
void onComment(void* context, const xmlChar*) { stateOf(context).endTextRun(); }
void onInstruction(void* context, const xmlChar*, const xmlChar*) { stateOf(context).endTextRun(); }
void onReference(void* context, const xmlChar*) { stateOf(context).endTextRun(); }

// COLLADA documents have no use for entities, and with the size limits lifted the parser's
// own guard against entity amplification is off too: a declaration stops the parse.
void onEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    stateOf(context).entityDeclared = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

}  // namespace

StreamedDocument readColladaStream(const char* path, const char* memory, size_t size, int parseOptions) {
    StreamedDocument result;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) return result;
    ReaderState state;
    parser->_private = &state;
    xmlSAXHandler* sax = parser->sax;
    sax->startElementNs = onStartElement;
    sax->endElementNs = onEndElement;
    sax->characters = onCharacters;
    sax->ignorableWhitespace = onCharacters;
    sax->cdataBlock = onOtherContent;
    sax->comment = onComment;
    sax->processingInstruction = onInstruction;
    sax->reference = onReference;
    sax->entityDecl = onEntityDeclaration;

    xmlDoc* leftover = memory ? xmlCtxtReadMemory(parser, memory, static_cast<int>(size), path, nullptr, parseOptions)
                              : xmlCtxtReadFile(parser, path, nullptr, parseOptions);
    // No element callback builds a tree, but the parser may still have made an empty
    // document (and its document type) to hang declarations on.
    if (leftover) xmlFreeDoc(leftover);
    const bool wellFormed = parser->wellFormed != 0 && !parser->disableSAX;
    if (parser->myDoc && parser->myDoc != leftover) xmlFreeDoc(parser->myDoc);
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);

    result.parsed = wellFormed && !state.entityDeclared && !state.outOfMemory && state.rootSeen;
    // A list whose reading ran out of memory fails the document, as the parse would have.
    if (result.parsed && !state.lists.finish()) result.parsed = false;
    if (result.parsed && state.document) {
        state.giveListsTheirValues();
        state.document->registry().resolveAll();
        result.document = std::move(state.document);
    }
    return result;
}
