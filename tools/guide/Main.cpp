// morvane-guide: keeps the generated parts of docs/guide.md in step with the code.
//   morvane-guide --update docs/guide.md   rewrites the controls table and the preset list
//   morvane-guide --pictures               one line per preset: picture path, edition, curve, name
//                                          (for tools/guide-pictures.sh)

#include "GuideTables.h"

#include <iostream>

namespace
{
int updateGuide (const juce::File& guide)
{
    juce::String updated;
    if (const auto result = GuideTables::update (guide.loadFileAsString(), updated); result.failed())
    {
        std::cerr << "morvane-guide: " << result.getErrorMessage() << "\n";
        return 1;
    }
    return guide.replaceWithText (updated, false, false, "\n") ? 0 : 1;
}

void listPictures()
{
    const char* curveNames[] = { "stereo", "mid", "side" };
    juce::StringArray seen;

    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
        for (const auto& preset : factoryPresets (edition))
            if (seen.addIfNotAlreadyThere (preset.name))
                std::cout << GuideTables::picturePath (preset) << "|" << (edition == Edition::Stereo ? "stereo" : "mc") << "|"
                          << curveNames[static_cast<int> (GuideTables::shownCurve (preset))] << "|" << preset.name << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 2 && args[0] == "--update")
        return updateGuide (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    if (args.size() == 1 && args[0] == "--pictures")
    {
        listPictures();
        return 0;
    }

    std::cerr << "usage: morvane-guide --update docs/guide.md | --pictures\n";
    return 2;
}
