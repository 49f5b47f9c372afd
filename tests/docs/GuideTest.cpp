/*
 * Keeps the user guide in step with generated content. Running GuideTables::update over guide.md
 * must leave it unchanged, and every factory preset of both editions must have its picture file in
 * the docs directory.
 */
#include "GuideTables.h"

#include <gtest/gtest.h>

namespace
{
// The docs directory comes from the MORVANE_DOCS_DIR build definition.
const juce::File docs { MORVANE_DOCS_DIR };
}

TEST (UserGuide, GeneratedPartsMatchTheParameterAndPresetTables)
{
    const auto guide = docs.getChildFile ("guide.md").loadFileAsString();
    ASSERT_TRUE (guide.isNotEmpty());

    juce::String updated;
    ASSERT_TRUE (GuideTables::update (guide, updated).wasOk());
    EXPECT_TRUE (updated == guide) << "docs/guide.md is out of date: run build/tools/guide/morvane-guide --update docs/guide.md";
}

TEST (UserGuide, EveryPresetHasItsPicture)
{
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
        for (const auto& preset : factoryPresets (edition))
            EXPECT_TRUE (docs.getChildFile (GuideTables::picturePath (preset)).existsAsFile())
                << preset.name << ": run tools/guide-pictures.sh";
}
