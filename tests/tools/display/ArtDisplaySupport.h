#pragma once
// What the art control's and art palette's display tests share: the bare GUI of the controls'
// display tests over a copy of the sample tile art, with the sample art database (and rows of the
// test's own) written into the copy and loaded.

#include "ControlsDisplayTest.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/map/SampleArt.h"

#include <filesystem>
#include <string>

namespace Corvanth::Testing
{

class ArtDisplayTest : public ControlsLayoutDisplayTest
{
protected:
    ArtDisplayTest(const char* layout, std::string extraRows)
        : ControlsLayoutDisplayTest(layout), m_extraRows(std::move(extraRows))
    {
    }

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        std::filesystem::create_directories(data / "Art");
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Art/Tiles", data / "Art/Tiles",
                              std::filesystem::copy_options::recursive);
        WriteArtDatabase(data / "Data/Art.frc", SampleArtRows() + m_extraRows);
        // The database is read from the working folder, as the client reads it.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(data.Path());
        ArtDatabase::Load();
        std::filesystem::current_path(previous);
    }
    void TearDown() override
    {
        ArtDatabase::Clear();
        ControlsLayoutDisplayTest::TearDown();
    }

private:
    std::string m_extraRows;
};

} // namespace Corvanth::Testing
