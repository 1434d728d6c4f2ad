/*
 * Builds the help text front to back in one string: fixed usage and file sections, then one
 * section for each switch kind, then the exit statuses. SwitchRows picks and orders the table rows
 * of a section, and AppendName and AppendLabels format them. A row added to the table with a
 * switch name therefore shows up here without further work.
 */
#include "app/command_line_help.h"

#include <algorithm>
#include <cstdio>

namespace {

// Measures the text with a first snprintf, then writes it in place. The extra character makes room
// for the terminator and is trimmed afterwards: adding 5 characters to 10 grows the string to 16,
// writes from offset 10 and shrinks it to 15. Formats may use at most two "%s", and a literal
// percent sign must be doubled.
void Append(std::string& out, const char* format, const char* a = "", const char* b = "") {
    const int length = std::snprintf(nullptr, 0, format, a, b);
    if (length <= 0) return;
    const size_t start = out.size();
    out.resize(start + size_t(length) + 1);
    std::snprintf(out.data() + start, size_t(length) + 1, format, a, b);
    out.resize(start + size_t(length));
}

// The row must have a switch name, which SwitchRows guarantees for the rows it returns.
void AppendName(std::string& out, const OptionRow& row, const char* placeholder) {
    Append(out, "  %s=%s", row.switchName, placeholder);
    if (row.switchAlias[0] != '\0') Append(out, ", %s=%s", row.switchAlias, placeholder);
    out += "\n";
}

void AppendLabels(std::string& out, std::span<const ValueLabel> labels) {
    out += "      values:";
    // The printed index is the row number SelectValue accepts for the same label, so labels must
    // stay in table order here.
    for (size_t index = 0; index < labels.size(); ++index) {
        out += index == 0 ? " " : ", ";
        out += std::to_string(index);
        Append(out, " \"%s\"", labels[index].label);
        if (labels[index].alias[0] != '\0') Append(out, " (%s)", labels[index].alias);
    }
    out += "\n";
}

}  // namespace

std::vector<const OptionRow*> SwitchRows(SwitchKind kind) {
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : OptionRows())
        if (row.switchName != nullptr && row.switchKind() == kind) rows.push_back(&row);
    // A stable sort keeps rows that share a help position in table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const OptionRow* a, const OptionRow* b) { return a->helpPosition < b->helpPosition; });
    return rows;
}

std::string CommandLineHelp(const char* program) {
    std::string out;
    Append(out,
           "Usage: %s -i=<scene.dae> [-o=<output>] [switches]\n"
           "       %s -LoadOptions=<file> [switches] -SaveOptions=<file>\n",
           program, program);
    out +=
        "\n"
        "Converts a COLLADA scene to a ZUM file, or to a C++ header (.h) or source (.cpp) file\n"
        "embedding it. Every switch is one argument, name=value; names ignore letter case.\n"
        "\n"
        "Files:\n"
        "  -i=<file>\n      The COLLADA input (.dae).\n"
        "  -o=<file>\n      The output: .h header, .cpp source, anything else a ZUM file.\n"
        "      Default: the input's name with the extension .zum.\n"
        "  -LoadOptions=<file>\n      Load export options first: a text file (.txt, .cfg), or the options\n"
        "      carried by a .zum, .h or .cpp output (post-export settings are not taken from those).\n"
        "  -SaveOptions=<file>\n      Save the resulting export options after every switch is applied.\n"
        "\n"
        "On/off switches (0 off, any other number on):\n";
    for (const OptionRow* row : SwitchRows(SwitchKind::Bool)) {
        AppendName(out, *row, "<0|1>");
        Append(out, "      %s\n", row->help);
    }
    out += "\nValue switches (a label, an alias or a row number):\n";
    for (const OptionRow* row : SwitchRows(SwitchKind::Value)) {
        AppendName(out, *row, row->values.empty() ? "<number>" : "<value>");
        Append(out, "      %s\n", row->help);
        // This wording is fixed, not derived from the row, and fits a switchMinimum of 1.
        if (row->values.empty()) out += "      values: a whole number greater than 0\n";
        else AppendLabels(out, row->values);
    }
    out += "\nNumber switches:\n";
    for (const OptionRow* row : SwitchRows(SwitchKind::Float)) {
        AppendName(out, *row, "<number>");
        // An empty description is left out, as it would print a line of blanks.
        if (row->help[0] != '\0') Append(out, "      %s\n", row->help);
        out += "      values: a decimal number\n";
    }
    out +=
        "\nExit status: 0 when the output was written, 1 when the conversion failed,\n"
        "2 for a usage error (unknown switch, missing -i=, an options file that cannot be loaded).\n";
    return out;
}
