// The catalog the program's tests run on: a top category with two
// sub-categories ("audio software", which has its own icon), two more top
// categories, and programs with and without addresses ("Games" lists four
// with home addresses before one without).
#pragma once

namespace qltest {

inline constexpr const char* kSmallCatalog = R"sql(
CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);
CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,
  screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT,
  productID TEXT, vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT,
  modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);
INSERT INTO Quillory_categories VALUES
  ('audio software', '01', 'audio software'), ('Players', '011', 'audio software | Players'),
  ('Editors', '012', 'audio software | Editors'), ('Video', '02', 'Video'), ('Games', '03', 'Games');
INSERT INTO Quillory_softs (name, keyword, homeUrl, buyUrl, downloadUrl, home, attribute, belongto, total) VALUES
  ('Tuner', 'tuner', 'http://tuner.example.com/', 'http://buy.example.com/tuner', 'http://dl.example.com/tuner.zip',
   'Tunes **every** radio.', 'publish', 'audio software | Players | Tuner', '5'),
  ('Mixer', 'mixer', '', 'http://a.b', '', 'Mixes tracks.', 'publish', 'audio software | Editors | Mixer', '4'),
  ('Clip', 'clip', '', '', '', 'Cuts clips.', 'publish', 'Video | Clip', '3'),
  ('Chess', 'chess', '', '', '', 'Plays chess.', 'publish', 'Games | Chess', '2'),
  ('Go', 'go', 'http://go.example.com/', '', '', 'Plays go.', 'publish', 'Games | Go', '9'),
  ('Draughts', 'draughts', 'http://draughts.example.com/', '', '', 'Plays draughts.', 'publish', 'Games | Draughts', '8'),
  ('Poker', 'poker', 'http://poker.example.com/', '', '', 'Plays poker.', 'publish', 'Games | Poker', '7'),
  ('Bridge', 'bridge', 'http://bridge.example.com/', '', '', 'Plays bridge.', 'publish', 'Games | Bridge', '6');
)sql";

}  // namespace qltest
