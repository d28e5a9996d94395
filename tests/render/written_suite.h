#pragma once

// A suite written once by the renderer's executable for every test of a
// fixture, and the ways the tests look into it.

#include "render_test_support.h"
#include "suite/manifest.h"

#include <functional>
#include <stdexcept>

namespace velatone::test
{
/** The file of a suite's plan named `name`. */
inline const render::suite::SuiteFile& fileNamed (const std::vector<render::suite::SuiteFile>& files, const juce::String& name)
{
    const auto found = std::find_if (files.begin(), files.end(), [&] (const render::suite::SuiteFile& f)
                                     { return f.file == name; });
    if (found == files.end())
        throw std::runtime_error ("no file " + name.toStdString());
    return *found;
}

/** Why parseManifest refuses `json` for a suite in `folder`, or "" when it takes it. */
inline juce::String manifestRefusal (const std::string& json, const juce::File& folder)
{
    try
    {
        render::suite::parseManifest (json, folder);
    }
    catch (const render::RenderError& e)
    {
        return juce::String (e.what());
    }
    return {};
}

class WrittenSuiteTest : public ::testing::Test
{
protected:
    /** Writes the suite `name` into a new folder, which `prepare` may put something in first. */
    static void writeSuite (const juce::String& name, const juce::StringArray& extraArgs = {}, const std::function<void (const juce::File&)>& prepare = {})
    {
        folder = new juce::File (juce::File::createTempFile ("velatone-suite-" + name));
        if (prepare)
            prepare (*folder);
        juce::StringArray args { "--suite", name, "-o", folder->getFullPathName() };
        args.addArray (extraArgs);
        written = new RenderRun (runRender (args));
    }

    static void TearDownTestSuite()
    {
        folder->deleteRecursively();
        delete folder;
        delete written;
        folder = nullptr;
        written = nullptr;
    }

    void SetUp() override { ASSERT_EQ (written->exitCode, 0) << written->output; }

    static render::suite::Manifest manifest() { return render::suite::readManifest (*folder); }

    static const render::suite::SuiteFile& row (const render::suite::Manifest& m, const juce::String& file)
    {
        for (const auto& f : m.files)
            if (f.file == file)
                return f;
        throw std::runtime_error ("no row for " + file.toStdString());
    }

    /** A copy of the suite with its references alone, which any working receiver hears whole. */
    static juce::File referencesOnly()
    {
        const auto small = folder->getSiblingFile (folder->getFileName() + "-references");
        small.deleteRecursively();
        auto m = manifest();
        std::erase_if (m.files, [] (const auto& f)
                       { return f.property != "reference"; });
        for (const auto& f : m.files)
        {
            EXPECT_TRUE (small.getChildFile (f.file).getParentDirectory().createDirectory());
            EXPECT_TRUE (folder->getChildFile (f.file).copyFileTo (small.getChildFile (f.file)));
        }
        EXPECT_TRUE (small.getChildFile (render::suite::kManifestJson).replaceWithText (render::suite::toJson (m)));
        return small;
    }

    static RenderRun evaluate (const juce::File& suite, const juce::String& receiver)
    {
        return runRender ({ "--evaluate", suite.getFullPathName(), "--receiver", receiver });
    }

    static inline juce::File* folder = nullptr;
    static inline RenderRun* written = nullptr;
};
} // namespace velatone::test
