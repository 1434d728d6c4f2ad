// The reader that builds the element tree from parse events must make exactly the tree a
// walk of libxml2's DOM makes: same elements in the same order, same texts, attributes and
// parsed arrays. The walk is the reference and lives here.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collada/collada_loader.h"
#include "collada/data_source.h"
#include "collada/geometry.h"
#include "collada/text_parse.h"
#include "support/collada_test_support.h"

namespace fs = std::filesystem;

namespace {

// The reference walk -------------------------------------------------------------------------

void applyAttributes(xmlNode* node, CEl_Base& element) {
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || !attribute->children) continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        if (value) {
            element.setAttribute(reinterpret_cast<const char*>(attribute->name), reinterpret_cast<const char*>(value));
            xmlFree(value);
        }
    }
}

// Text (only a first child that is a non-blank text node), then attributes: an array's count
// attribute overrides the count found in its text.
void applyTextAndAttributes(xmlNode* node, CEl_Base& element) {
    xmlNode* first = node->children;
    const char* text = first && first->type == XML_TEXT_NODE ? reinterpret_cast<const char*>(first->content) : nullptr;
    if (text && hasNonBlank(text)) element.setText(text);
    applyAttributes(node, element);
}

struct WalkFrame {
    xmlNode* next;  // next sibling to visit
    CEl_Base* context;
    const SchemaEntry* table;
};

// Depth-first with an explicit stack; each element is made, filled and attached before its
// children are visited.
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

// The resolved document of a DOM's root element; null when the root is not COLLADA.
std::unique_ptr<CEl_Collada> buildColladaDocument(xmlNode* root) {
    if (!root || !root->name || !equalsNoCase(reinterpret_cast<const char*>(root->name), "collada")) return nullptr;
    auto document = std::make_unique<CEl_Collada>();
    applyAttributes(root, *document);
    walk(root->children, *document);
    document->registry().resolveAll();
    return document;
}

// The comparison ----------------------------------------------------------------------------

std::string show(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

// Everything the tree's consumers can see of each element, in creation order. Index lists
// are taken out, so a dump is made once per document.
std::string dumpTree(CEl_Collada& document) {
    std::ostringstream out;
    out << "root version=" << show(document.version()) << " id=" << show(document.getId()) << "\n";
    const std::vector<CEl_Base*>& all = document.registry().list(ListAllElements);
    for (size_t i = 0; i < all.size(); ++i) {
        CEl_Base* e = all[i];
        out << i << " type=" << e->typeId() << " id=" << show(e->getId()) << " name=" << show(e->getName())
            << " sid=" << show(e->getSid()) << " text=" << show(e->getText()) << " children=" << e->children().size();
        if (auto* floats = dynamic_cast<CEl_Float_Array*>(e)) {
            out << " count=" << floats->valueCount() << " values=";
            for (float v : floats->values()) out << v << ',';
        } else if (auto* names = dynamic_cast<CEl_Name_Array*>(e)) {
            out << " count=" << names->valueCount() << " items=";
            for (int32_t k = 0; k < names->presentCount(); ++k) out << show(names->item(k)) << ',';
        } else if (auto* indices = dynamic_cast<CEl_Index_List*>(e)) {
            out << " indices=";
            for (int32_t v : indices->takeValues()) out << v << ',';
        } else if (auto* accessor = dynamic_cast<CEl_Accessor*>(e)) {
            out << " source=" << show(accessor->source()) << " count=" << accessor->count()
                << " stride=" << accessor->stride() << " array=" << accessor->arrayValueCount();
        } else if (auto* input = dynamic_cast<CEl_Input*>(e)) {
            out << " semantic=" << input->semantic() << " source=" << show(input->source())
                << " offset=" << input->offset() << " set=" << input->set();
        } else if (auto* group = dynamic_cast<const CEl_Primitive*>(e)) {
            // Resolving took the p lists into the group: its corners show what they held.
            out << " material=" << show(group->material()) << " count=" << group->count()
                << " triangles=" << group->triangleCount() << " corners=";
            int32_t slots[kCornerSlotCount];
            for (int64_t c = 0; group->cornerSlotIndices(c, slots); ++c) {
                for (int32_t slot : slots) out << slot << ',';
                out << ';';
            }
        }
        out << "\n";
    }
    return out.str();
}

// The tree the DOM walk makes of the same bytes, parsed with the reader's options.
std::string domDump(const std::string& xml) {
    xmlDoc* tree = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "dom.dae", nullptr,
                                 XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!tree) return "unparsed";
    std::unique_ptr<CEl_Collada> document = buildColladaDocument(xmlDocGetRootElement(tree));
    xmlFreeDoc(tree);
    return document ? dumpTree(*document) : "not collada";
}

std::string streamDump(const std::string& xml) {
    std::unique_ptr<CEl_Collada> document = parseColladaMemory(xml.data(), xml.size(), "stream.dae");
    return document ? dumpTree(*document) : "null";
}

std::string numbers(int count, const char* pattern) {
    std::string text;
    char token[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(token, sizeof token, pattern, i % 977, (i * 37) % 1000);
        text += token;
    }
    return text;
}

}  // namespace

TEST(StreamingReaderTest, MakesTheTreeTheDomWalkMakes) {
    // Texts of every size, read as they arrive in the parser's parts.
    const std::string bigFloats = numbers(30000, "%d.%03d ");
    const std::string bigIndices = numbers(30000, "%d %d ");
    const std::vector<std::string> bodies = {
        // Text runs: blank first, cut by a comment, by CDATA, by a child element; references.
        R"(<asset><up_axis>
  </up_axis><contributor><author>a &amp; b &#65;<!-- c -->tail</author></contributor></asset>)",
        R"(<library_geometries><geometry id="g"><mesh><source id="s"><float_array id="f" count="4"><!-- x -->1 2 3</float_array>
           </source><source id="t"><float_array id="f2"><![CDATA[1 2]]> 3</float_array></source></mesh></geometry></library_geometries>)",
        R"(<library_geometries><geometry id="g"><mesh><source id="s"><float_array id="f" count="4">1 2 3 4<x/>5</float_array>
           <technique_common><accessor source="#f" count="2" stride="2"><param name="X"/><param/></accessor></technique_common></source>
           <vertices id="v"><input semantic="POSITION" source="#s"/></vertices>
           <triangles material="m&amp;n" count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
           </mesh></geometry></library_geometries>)",
        // Attributes: empty values, references, an undeclared prefix, unknown names.
        R"(<library_nodes><node id="" name="a&lt;b&#38;c" sid="&#x41;" foo="1"><x:node id="n2"/></node></library_nodes>)",
        // Unknown and refused elements drop their subtrees, text and arrays included.
        R"(<library_geometries><unknown><geometry id="hidden"/></unknown><geometry id="g"><mesh>
           <p>9 9 9</p><source id="s"><float_array id="f">)" + bigFloats + R"(</float_array></source></mesh></geometry></library_geometries>)",
        // Big arrays with a count attribute before and after; a big index list.
        R"(<library_geometries><geometry id="g"><mesh><source id="s"><float_array count="7" id="f">)" + bigFloats +
            R"(</float_array></source><source id="s2"><float_array id="f2" name="n">)" + bigFloats +
            R"(</float_array></source><vertices id="v"><input semantic="POSITION" source="#s"/></vertices>
            <polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/><vcount>3 3</vcount><p>)" + bigIndices +
            R"(</p></polylist><polygons><input semantic="VERTEX" source="#v"/><p>)" + bigIndices + R"(</p><p>1 2 3</p></polygons>
            </mesh></geometry></library_geometries>)",
        // Big texts read in parts: cut short by a comment or a child element part-way, every
        // kind of separator, a token longer than a part, all blanks, references.
        R"(<library_geometries><geometry id="g"><mesh><source id="s"><float_array id="f" count="9">)" + bigFloats +
            R"(<!-- stop -->)" + bigFloats + R"(</float_array></source><source id="s2"><float_array id="f2">)" + bigFloats +
            R"(<x/>)" + bigFloats + R"(</float_array></source><source id="s3"><float_array id="f3">)" +
            numbers(30000, "%d.%03d,\r\t") + std::string(70000, '7') + " 1e3 &#x31; 2&amp;" + std::string(70000, ' ') +
            R"( -5</float_array></source><source id="s4"><float_array id="f4" count="2">)" + std::string(200000, '\n') +
            R"(</float_array></source><triangles count="1"><p>)" + bigIndices + std::string(100000, '9') +
            R"(</p></triangles></mesh></geometry></library_geometries>)",
    };
    for (const std::string& body : bodies) {
        const std::string xml = colladaDocument(body);
        EXPECT_EQ(streamDump(xml), domDump(xml)) << body.substr(0, 300);
    }

    // A document type that declares default attributes, and roots that are not COLLADA.
    const std::string withDoctype =
        "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ATTLIST node name CDATA \"dflt\">]>"
        "<COLLADA version=\"1.4.1\"><library_nodes><node id=\"n\"/></library_nodes></COLLADA>";
    EXPECT_EQ(streamDump(withDoctype), domDump(withDoctype));
    EXPECT_EQ(streamDump("<scene/>"), "null");
    EXPECT_EQ(streamDump("<collada:COLLADA xmlns:collada=\"urn:x\"/>"), domDump("<collada:COLLADA xmlns:collada=\"urn:x\"/>"));
}

TEST(StreamingReaderTest, BrokenDocumentsFailWithTheirLogLine) {
    const std::string bigFloats = numbers(30000, "%d.%03d ");
    const std::vector<std::string> broken = {
        colladaDocument("<library_geometries><geometry><mesh><source><float_array>" + bigFloats + "</float_array>"),
        colladaDocument("<asset></wrong>"),
        "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY a \"aaaa\">]><COLLADA>&a;</COLLADA>",
        "",
    };
    for (const std::string& xml : broken) {
        LogCapture log;
        EXPECT_EQ(parseColladaMemory(xml.data(), xml.size(), "broken.dae", log.diagnostics), nullptr);
        EXPECT_TRUE(log.contains("Failed to parse broken.dae\n")) << xml.substr(0, 100);
    }
}

// Every file of the shared corpus reads into the same tree both ways.
TEST(StreamingReaderTest, CorpusFilesReadAlikeBothWays) {
    const fs::path root(MW_CORPUS);
    if (!fs::is_directory(root)) GTEST_SKIP() << "no corpus at " << MW_CORPUS;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && extension == ".dae") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string dom = domDump(xml);
        if (dom == "unparsed") continue;
        EXPECT_EQ(streamDump(xml), dom) << file;
    }
    EXPECT_GT(files.size(), 0u);
}
