/*
 * Builds a report's folder: copies of the chart library, the page's script and style, and the page
 * itself. writeReportPage makes the summary table and the lists of contradictions as HTML and the
 * charts' data as JSON, and fillIn puts them into the built-in template. Text from the records is
 * escaped where it enters the HTML, so the finished pieces go into the template unchanged.
 */
#include "report_page.h"

#include "files/pending_file.h"
#include "report_assets.h"
#include "report_data.h"
#include "suite/evaluate_talk.h"

#include <map>
#include <sstream>

namespace velatone::render::report
{
namespace
{
    using namespace suite;

    // A receiver that contradicts every file has said what it will by then.
    constexpr int kMaxListed = 2000;

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    void writeFile (const juce::File& file, const void* data, size_t size, const CancelFlag* cancel)
    {
        // The content takes its final name only at commit(), so a write that is cut short does not
        // leave half a file under that name.
        PendingFile pending (file, cancel);
        pending.stream().write (data, size);
        pending.commit();
    }

    void writeText (const juce::File& file, const juce::String& content, const CancelFlag* cancel)
    {
        // The length must be that of the UTF-8 bytes, which is larger than the number of
        // characters once the text goes beyond ASCII.
        const auto utf8 = content.toStdString();
        writeFile (file, utf8.data(), utf8.size(), cancel);
    }

    juce::String runTime (double seconds)
    {
        // Shorter runs get more decimals: 5.5 gives "5.50 s" and 42.34 gives "42.3 s".
        return seconds < 60.0 ? juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s" : juce::String ((int) (seconds / 60.0)) + " min " + juce::String (std::fmod (seconds, 60.0), 0) + " s";
    }

    // labels[i] must belong to receivers[i]. Labels, descriptions and folders come from the user's
    // side, so each passes through escapeHtml.
    juce::String summary (const SuiteLimits& suite, const std::vector<EvaluationRecords>& receivers, const std::vector<juce::String>& labels)
    {
        std::ostringstream html;
        html << "<p>Suite <b>" << escapeHtml (text (suite.name)) << "</b>: " << escapeHtml (text (suite.title)) << ".</p>\n";
        html << "<table class=\"summary\">\n<thead><tr><th>receiver</th><th>files</th><th>contradictions</th><th>failures</th><th>run</th><th>folder</th></tr></thead>\n<tbody>\n";
        for (size_t i = 0; i < receivers.size(); ++i)
        {
            const auto& r = receivers[i];
            html << "<tr data-receiver=\"" << escapeHtml (labels[i]) << "\"><td><b>" << escapeHtml (labels[i]) << "</b><br><span class=\"description\">"
                 << escapeHtml (r.receiverDescription) << "</span></td><td class=\"count\">" << r.files.size() << "</td><td class=\"count contradictions"
                 << (r.contradictions() > 0 ? " bad" : "") << "\">" << r.contradictions() << "</td><td class=\"count\">" << r.failures() << "</td><td>"
                 << escapeHtml (runTime (r.seconds)) << "<br><span class=\"description\">" << escapeHtml (r.started.toISO8601 (true))
                 << "</span></td><td><code>" << escapeHtml (r.folder) << "</code></td></tr>\n";
        }
        html << "</tbody>\n</table>\n";
        return html.str();
    }

    juce::String contradictions (const EvaluationRecords& records, const juce::String& label)
    {
        std::ostringstream html;
        // These counts come from the records and not from the list below, so they stay complete
        // when the list is cut at kMaxListed.
        html << "<h3>" << escapeHtml (label) << ": " << records.contradictions() << " of " << records.files.size() << " files contradict their verdict";
        if (records.failures() > 0)
            html << ", the receiver failed on " << records.failures();
        html << "</h3>\n";
        int listed = 0, unlisted = 0;
        std::ostringstream items;
        for (const auto& [f, o] : records.files)
        {
            // A failed receiver is listed even if the file is not marked as a contradiction.
            if (! o.contradicts && o.result != Result::failed)
                continue;
            // Past the limit files are only counted: 2003 of them give 2000 items and "... and 3
            // more".
            if (++listed > kMaxListed)
            {
                ++unlisted;
                continue;
            }
            items << "<li data-file=\"" << escapeHtml (f.file) << "\"><code>" << escapeHtml (f.file) << "</code>: ";
            if (o.result == Result::failed)
                items << "the receiver failed: " << escapeHtml (o.hearing.error);
            else if (f.verdict == Verdict::none)
            {
                // Speech alone: each key is a false digit, with its time where the receiver gave one.
                items << "false digits";
                for (int k = 0; k < o.hearing.digits.length(); ++k)
                {
                    items << (k == 0 ? " " : ", ") << "<b>" << escapeHtml (juce::String::charToString (o.hearing.digits[k])) << "</b>";
                    // The receiver may give fewer times than keys, or none, so each index is
                    // checked before it is used.
                    if ((size_t) k < o.hearing.seconds.size())
                        items << " at " << juce::String (o.hearing.seconds[(size_t) k], 3) << " s";
                }
            }
            else
            {
                const auto expected = expectedKeys (f).value_or (juce::String());
                items << "verdict " << escapeHtml (text (nameOf (f.verdict))) << ", heard \"" << escapeHtml (o.hearing.digits) << "\" for \"" << escapeHtml (expected)
                      << "\"";
                // Compared in both directions: "124" heard for "123" is missing 3 and has added 4.
                if (const auto missing = keysNotIn (expected, o.hearing.digits); missing.isNotEmpty())
                    items << "; <span class=\"missing\">missing " << escapeHtml (missing) << "</span>";
                if (const auto added = keysNotIn (o.hearing.digits, expected); added.isNotEmpty())
                    items << "; <span class=\"added\">added " << escapeHtml (added) << "</span>";
            }
            items << "</li>\n";
        }
        if (listed > 0)
            html << "<ul class=\"contradictions\">\n"
                 << items.str() << "</ul>\n";
        if (unlisted > 0)
            html << "<p>... and " << unlisted << " more (every one is in results.json)</p>\n";
        return html.str();
    }

    /** The page's template with each @NAME@ in it replaced, in one pass, so
        that nothing put in (a folder's name, say) is taken for a marker. */
    juce::String fillIn (const juce::String& page, const std::map<juce::String, juce::String>& parts)
    {
        std::ostringstream out;
        int from = 0;
        for (;;)
        {
            const auto start = page.indexOfChar (from, '@');
            const auto end = start < 0 ? -1 : page.indexOfChar (start + 1, '@');
            // With fewer than two @ left there can be no marker, and the rest is copied after the
            // loop.
            if (end < 0)
                break;
            const auto part = parts.find (page.substring (start + 1, end));
            if (part == parts.end())
            {
                // Not a known name, so only the text up to and including the first @ is copied.
                // The second @ is looked at again because it may open a real marker: in "a@b
                // @TITLE@" the name "b " is unknown, and TITLE is still found.
                out << page.substring (from, start + 1);
                from = start + 1;
                continue;
            }
            // The replacement goes straight to the output and the search goes on behind the marker
            // in the template, so inserted text is never searched.
            out << page.substring (from, start) << part->second;
            from = end + 1;
        }
        out << page.substring (from);
        return juce::String::fromUTF8 (out.str().data(), (int) out.str().size());
    }

    /** JSON inside a script element: no "<" that could close it early. */
    juce::String scriptJson (const juce::var& data)
    {
        return juce::JSON::toString (data, juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::none)).replace ("<", "\\u003c");
    }
} // namespace

juce::String escapeHtml (const juce::String& s)
{
    // The ampersand has to go first: replaced later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;". Both kinds of quotes are covered, so the result also fits inside an attribute.
    return s.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").replace ("'", "&#39;");
}

void writeReportPage (const juce::File& folder, const SuiteLimits& suite, const std::vector<EvaluationRecords>& receivers,
                      const std::array<juce::File, kChartLibrary.size()>& library, const CancelFlag* cancel)
{
    // Needed here as well as in writeEvaluationReport, because compareResults does not create the
    // folder itself.
    if (! folder.createDirectory())
        throw RenderError (exitOutput, "cannot create the folder " + folder.getFullPathName());

    for (size_t i = 0; i < library.size(); ++i)
    {
        juce::MemoryBlock bytes;
        if (! library[i].loadFileAsData (bytes))
            throw RenderError (exitOutput, "cannot read " + library[i].getFullPathName() + " of the chart library");
        // Each file is stored under its flat name, whichever layout it was found in. That keeps
        // the three licences apart, which npm's packages all call LICENSE.
        writeFile (folder.getChildFile (text (kChartLibrary[i].name)), bytes.getData(), bytes.getSize(), cancel);
    }
    writeFile (folder.getChildFile (kPageScript), assets::reportScript.data(), assets::reportScript.size(), cancel);
    writeFile (folder.getChildFile (kPageStyle), assets::reportStyle.data(), assets::reportStyle.size(), cancel);

    // reportData works out the same labels again from the same receivers, so the names in the
    // table and in the charts' data agree.
    const auto labels = receiverLabels (receivers);
    juce::String listed;
    for (size_t i = 0; i < receivers.size(); ++i)
        listed << contradictions (receivers[i], labels[i]);

    juce::StringArray names;
    for (const auto& label : labels)
        names.add (label);
    const auto title = "velatone-render: " + text (suite.name) + ", " + names.joinIntoString (" and ");
    // The title is plain text and is escaped here; the summary and the lists are HTML already. The
    // data must not pass through escapeHtml, because a script element does not decode entities.
    const auto page = fillIn (juce::String::fromUTF8 (assets::reportPage.data(), (int) assets::reportPage.size()),
                              { { "TITLE", escapeHtml (title) },
                                { "SUMMARY", summary (suite, receivers, labels) },
                                { "CONTRADICTIONS", listed },
                                { "DATA", scriptJson (reportData (suite, receivers)) } });
    // Written last, so a new index.html appears only once the library, script and style it loads
    // are in place.
    writeText (folder.getChildFile (kPageName), page, cancel);
}
} // namespace velatone::render::report
