/*
 * Turns name=value arguments into changes to the options record, the two paths and a report. Each
 * name is classified by MatchSwitch, and an option's value is written through the table row found
 * for it. ParseCommandLine walks the list twice, so switches override a loaded option file
 * wherever they stand on the line. FindArgumentIssues uses the same MatchSwitch and SelectValue
 * without writing, so checking and applying classify names and values alike. No state is kept
 * between calls.
 */
#include "app/command_line.h"

#include <cstring>

#include "app/number_text.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && NamesEqual(text.substr(0, prefix.size()), prefix);
}

// An empty alias means the row has none. Without that test an empty name, as split from "=5",
// would equal the empty alias and select the row.
bool Matches(std::string_view name, const char* switchName, const char* alias) {
    return NamesEqual(name, switchName) || (alias[0] != '\0' && NamesEqual(name, alias));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value a value switch stores for `text`, or nothing when the text selects no row.
std::optional<int32_t> SelectValue(const OptionRow& row, const std::string& text) {
    // The test of the first character also turns away a sign or a leading space, so "-1" and "+4"
    // select nothing whatever the minimum is.
    if (row.values.empty()) {
        // Only a decimal number from the row's minimum on, so the bone limit cannot be set to 0 here.
        if (text.empty() || !IsDigit(text[0])) return std::nullopt;
        const int32_t number = ReadIntLikeAtoi(text.c_str());
        if (number < row.switchMinimum) return std::nullopt;
        return number;
    }
    // Labels come before row numbers, so a label that itself begins with a digit wins over the row
    // of that number.
    for (const ValueLabel& label : row.values)
        if (Matches(text, label.label, label.alias)) return label.value;
    // A number is a row number, not a stored value. Text that is no number selects nothing.
    if (text.empty() || !IsDigit(text[0])) return std::nullopt;
    const int32_t number = ReadIntLikeAtoi(text.c_str());
    // With three labels, "2" gives the value stored in the third row and "3" gives nothing.
    if (number >= 0 && size_t(number) < row.values.size()) return row.values[size_t(number)].value;
    return std::nullopt;
}

enum class ArgumentKind { Input, Output, SaveOptions, LoadOptions, IgnoreViewer, Option, Unknown };

// The option pointer is set only when the kind is Option; callers test the kind before using it.
struct SwitchMatch {
    ArgumentKind kind = ArgumentKind::Unknown;
    const OptionRow* option = nullptr;
};

// The file switches are tested before the table, so a row with the same name could not take their
// place. The prefix test comes last, which lets a table switch beginning with that text still be
// found as an option.
SwitchMatch MatchSwitch(std::string_view name) {
    if (NamesEqual(name, "-i")) return {ArgumentKind::Input};
    if (NamesEqual(name, "-o")) return {ArgumentKind::Output};
    if (NamesEqual(name, "-SaveOptions")) return {ArgumentKind::SaveOptions};
    if (NamesEqual(name, "-LoadOptions")) return {ArgumentKind::LoadOptions};
    if (const OptionRow* row = FindSwitchRow(name)) return {ArgumentKind::Option, row};
    // Looked at by the application window only.
    if (StartsWithIgnoringCase(name, "-ignore-glimmer")) return {ArgumentKind::IgnoreViewer};
    return {};
}

// A value switch whose text selects nothing leaves the field as it was, while on/off and float
// switches store whatever number was read. The type given to OptionMember has to agree with the
// field the row describes, hence the split between unsigned and signed rows.
void ApplySwitch(const OptionRow& row, const std::string& value, ExportOptionsRecord& options) {
    switch (row.switchKind()) {
        case SwitchKind::Bool: OptionMember<bool>(row, options) = ReadIntLikeAtoi(value.c_str()) != 0; break;
        case SwitchKind::Value:
            if (const auto selected = SelectValue(row, value)) {
                if (row.type == OptionType::UInt) OptionMember<uint32_t>(row, options) = static_cast<uint32_t>(*selected);
                else OptionMember<int32_t>(row, options) = *selected;
            }
            break;
        case SwitchKind::Float:
            OptionMember<float>(row, options) = static_cast<float>(ReadFloatLikeAtof(value.c_str()));
            break;
    }
}

}  // namespace

// The first matching row wins. Rows with a null switch name are passed over before Matches, which
// would otherwise build a string_view from a null pointer.
const OptionRow* FindSwitchRow(std::string_view name) {
    for (const OptionRow& row : OptionRows())
        if (row.switchName != nullptr && Matches(name, row.switchName, row.switchAlias)) return &row;
    return nullptr;
}

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// A null argument counts as empty text. Later "=" signs stay in the value, so "-o=a=b" gives
// "a=b". "-o=" gives an empty value, which is not the same as the missing value of "-o".
Argument SplitArgument(const char* argument) {
    const std::string_view text = argument != nullptr ? argument : "";
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {std::string(text), std::nullopt};
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

ArgumentList MakeArgumentList(int count, const char* const* arguments) {
    ArgumentList list;
    for (int i = 0; i < count; ++i) list.push_back(SplitArgument(arguments[i]));
    return list;
}

std::string DefaultOutputPath(const std::string& inputPath) {
    if (inputPath.empty() || inputPath == ".") return {};
    // Only the file name's extension is replaced: a "." in a directory name is not one.
    const size_t nameStart = inputPath.find_last_of("\\/");
    // In "dir.v2/scene" the last dot is at 3 and the slash at 6, so the suffix is appended:
    // "dir.v2/scene.zum". In "dir/scene.dae" the dot follows the slash and the extension is
    // replaced.
    const size_t dot = inputPath.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return inputPath + ".zum";
    return inputPath.substr(0, dot) + ".zum";
}

CommandLineReport ParseCommandLine(const ArgumentList& arguments, ExportOptionsRecord& options,
                                   std::string& inputPath, std::string& outputPath) {
    CommandLineReport report;
    for (const Argument& argument : arguments) {
        if (!NamesEqual(argument.name, "-LoadOptions")) continue;
        if (argument.value) {
            OptionsLoadDetail detail;
            report.loadOptionsPath = *argument.value;
            // A failed load does not stop the parsing. The remaining switches still apply, and the
            // caller learns of the failure from loadOptionsOk.
            report.loadOptionsOk = options.LoadOptionsFile(argument.value->c_str(), &detail);
            report.loadPostExportWithheld = detail.postExportWithheld;
        }
        // Only the first -LoadOptions is considered, with or without a value.
        break;
    }

    // When a switch is repeated the last one wins, because each assignment replaces the one
    // before; this also holds for the paths and the -SaveOptions file.
    for (const Argument& argument : arguments) {
        if (!argument.value) continue;
        const std::string& value = *argument.value;
        const SwitchMatch match = MatchSwitch(argument.name);
        switch (match.kind) {
            case ArgumentKind::Input: inputPath = value; break;
            case ArgumentKind::Output: outputPath = value; break;
            case ArgumentKind::SaveOptions: report.saveOptionsPath = value; break;
            case ArgumentKind::LoadOptions: break;
            case ArgumentKind::IgnoreViewer: report.ignoreViewer = true; break;
            case ArgumentKind::Option: ApplySwitch(*match.option, value, options); break;
            case ArgumentKind::Unknown: break;
        }
    }

    if (report.saveOptionsPath) report.saveOptionsOk = options.SaveOptionsFile(report.saveOptionsPath->c_str());
    // An empty path covers both no -o and "-o=". The input path may also be the one the caller
    // passed in, when no -i was given.
    if (outputPath.empty()) outputPath = DefaultOutputPath(inputPath);
    return report;
}

// An argument yields at most one issue, and issues come out in argument order. Rejection applies
// to value switches alone, since the on/off and float kinds store any text's number. The option
// pointer is valid there because the kind is tested first.
std::vector<ArgumentIssue> FindArgumentIssues(const ArgumentList& arguments) {
    std::vector<ArgumentIssue> issues;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const Argument& argument = arguments[i];
        const SwitchMatch match = MatchSwitch(argument.name);
        if (match.kind == ArgumentKind::Unknown) {
            issues.push_back({i, ArgumentProblem::UnknownSwitch});
        } else if (!argument.value) {
            issues.push_back({i, ArgumentProblem::MissingValue});
        } else if (match.kind == ArgumentKind::Option && match.option->switchKind() == SwitchKind::Value &&
                   !SelectValue(*match.option, *argument.value)) {
            issues.push_back({i, ArgumentProblem::RejectedValue});
        }
    }
    return issues;
}
