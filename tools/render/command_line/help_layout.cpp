#include "help_layout.h"

#include <sstream>

namespace velatone::render
{
namespace
{
    /** Characters, not bytes: "μ" is one column. */
    size_t columnsOf (const std::string& word)
    {
        return (size_t) std::count_if (word.begin(), word.end(), [] (char c)
                                       { return (static_cast<unsigned char> (c) & 0xc0) != 0x80; });
    }
} // namespace

HelpLayout::HelpLayout (std::string u, std::map<std::string, std::string> a)
    : usage (std::move (u))
    , about (std::move (a))
{
}

std::string HelpLayout::wrap (const std::string& text, size_t indent, size_t firstIndent)
{
    std::string out;
    std::istringstream lines (text);
    auto first = true;
    for (std::string line; std::getline (lines, line);)
    {
        if (line.find_first_not_of (' ') == std::string::npos)
        {
            out += "\n";
            continue;
        }
        auto column = first ? firstIndent : indent;
        out += std::string (column, ' ');
        auto lineStart = true;
        std::istringstream words (line);
        for (std::string word; words >> word;)
        {
            if (! lineStart && column + 1 + columnsOf (word) > kWidth)
            {
                out += "\n" + std::string (indent, ' ');
                column = indent;
                lineStart = true;
            }
            if (! lineStart)
            {
                out += ' ';
                ++column;
            }
            out += word;
            column += columnsOf (word);
            lineStart = false;
        }
        out += "\n";
        first = false;
    }
    return out;
}

std::string HelpLayout::make_group (std::string group, bool, std::vector<const CLI::Option*> options) const
{
    auto out = group + "\n";
    if (const auto text = about.find (group); text != about.end())
        out += wrap (text->second, 0, 0);
    for (const auto* option : options)
        out += make_option (option, false);
    return out;
}

std::string HelpLayout::make_option_name (const CLI::Option* option, bool) const
{
    std::string names;
    for (const auto& s : option->get_snames())
        names += "-" + s + ", ";
    for (const auto& l : option->get_lnames())
        names += "--" + l + ", ";
    return names.substr (0, names.size() - 2);
}

std::string HelpLayout::make_option (const CLI::Option* option, bool) const
{
    auto name = "  " + make_option_name (option, false);
    if (option->get_type_size() != 0 && ! option->get_type_name().empty())
        name += " " + option->get_type_name();
    const auto& description = option->get_description();
    if (name.size() + 1 >= kNameColumn)
        return name + "\n" + wrap (description, kNameColumn, kNameColumn);
    // The first line's indent is where the names stand.
    return name + wrap (description, kNameColumn, kNameColumn).substr (name.size());
}

std::string HelpLayout::make_description (const CLI::App* app) const { return wrap (app->get_description(), 0, 0) + "\n"; }

std::string HelpLayout::make_footer (const CLI::App* app) const { return app->get_footer(); }
} // namespace velatone::render
