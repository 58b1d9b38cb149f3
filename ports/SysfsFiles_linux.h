#pragma once

#include <optional>
#include <string>

// Small reads of sysfs, with as few system calls as a read can take: the port box reads every
// port's entries each time it drops down. Paths are plain strings here.

// The target of the link at `link` as it is written (one readlink); none when it is not a link.
std::optional<std::string> linkTarget(const std::string &link);

// Where the link at `link` points, with "." and ".." taken lexically, which is exact in sysfs:
// the folders a link passes through are no links themselves. None when it is not a link.
std::optional<std::string> followLink(const std::string &link);

// The first line of a small file such as a sysfs attribute, without its line break; empty when
// it cannot be read.
std::string firstLine(const std::string &file);

// The attribute `name` of the sysfs folder `folder`, cleaned for showing (cleanSystemText());
// empty when it is missing.
std::string attribute(const std::string &folder, const char *name);

// The folder that holds `folder`; empty for a name without "/".
std::string parentOf(const std::string &folder);
