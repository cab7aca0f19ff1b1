#pragma once

// A settings line that points the community site at a closed port of 127.0.0.1: a window under
// test opens its community pages there and never asks a name server for the program's own site.
inline constexpr char kCommunityOnLoopback[] = "Form1.txtCommunityHost=127.0.0.1:1\r\n";
