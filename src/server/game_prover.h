#pragma once
// The game server's proofs by the game itself: each posted time's replay is
// ridden again in a headless game of the levels in the server's asset folder.

#include <filesystem>
#include <ostream>
#include <string>

#include "server/prover.h"

namespace server {

// A maker of provers for the proof worker: its game starts on the worker's thread, from the
// game's data folder at `assets` (empty: the one the game itself uses).
ProverMaker gameProver(std::filesystem::path assets);

// What --verify-board rides besides one level's board: every board, the game's and every
// player's level's; or the players' levels' alone.
inline constexpr int kEveryBoard = 0;
inline constexpr int kPlayersLevels = -1;

// scooter-server --verify-board: rides again the replay of every time kept on a level's board
// (or kEveryBoard, kPlayersLevels) and prints a line for each on `out`, in words; a player's
// level's times ride its published file. 0 when every time is proved by its replay, 1 when
// any is not (or has none kept), 2 when the store or the game cannot be opened (the reason on
// `err`).
int verifyBoards(const std::string& db, const std::filesystem::path& data, int level,
                 const std::filesystem::path& assets, std::ostream& out, std::ostream& err);

}  // namespace server
