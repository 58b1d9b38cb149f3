#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The sixteen measurement channels of the device, in the order of their codes on the wire.
struct Channel
{
    int number;            // 1 to 16; value box and button k belong to channel k
    std::string_view name; // the button's caption, and the channel's name in messages
    char code;             // the first byte of the channel's message
};

inline constexpr int channelCount = 16;
inline constexpr int channelsPerGroup = 4;

// The captions of the two buttons that are no channel's, which also name their messages.
inline constexpr std::string_view sendAllName = "Send all";
inline constexpr std::string_view clearAllName = "Clear all";

// Longest value text the device accepts for one channel, in bytes.
inline constexpr int maxValueBytes = 8;

inline constexpr std::array<Channel, channelCount> channels{{
    {1, "U1", 0x00},
    {2, "U2", 0x01},
    {3, "U3", 0x02},
    {4, "U4", 0x03},
    {5, "I1", 0x04},
    {6, "I2", 0x05},
    {7, "I3", 0x06},
    {8, "I4", 0x07},
    {9, "T1", 0x08},
    {10, "T2", 0x09},
    {11, "T3", 0x0A},
    {12, "T4", 0x0B},
    {13, "H1", 0x0C},
    {14, "H2", 0x0D},
    {15, "H3", 0x0E},
    {16, "H4", 0x0F},
}};

// The channel with this number, 1 to 16.
constexpr const Channel &channel(int number)
{
    return channels.at(static_cast<std::size_t>(number - 1));
}

// The channel whose message begins with `code`; none for any other byte.
constexpr std::optional<Channel> channelWithCode(char code)
{
    for (const Channel &c : channels) {
        if (c.code == code)
            return c;
    }
    return std::nullopt;
}

// The channel with this name ("U1" … "H4"), compared exactly; none for any other text.
constexpr std::optional<Channel> channelNamed(std::string_view name)
{
    for (const Channel &c : channels) {
        if (c.name == name)
            return c;
    }
    return std::nullopt;
}

// The channels as the ranges of their groups, "U1-U4, I1-I4, T1-T4, H1-H4", with `lastJoin`
// (", " or " and ") before the last group.
inline std::string channelRangesText(std::string_view lastJoin = ", ")
{
    std::string text;
    for (std::size_t first = 0; first < channels.size(); first += channelsPerGroup) {
        if (first > 0)
            text += first + channelsPerGroup < channels.size() ? std::string_view(", ") : lastJoin;
        text += channels[first].name;
        text += '-';
        text += channels[first + channelsPerGroup - 1].name;
    }
    return text;
}
