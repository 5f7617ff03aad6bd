// The two offset tables of the level scrambling and the score-posting encoder. The level files are
// made with the descrambling table (the data generator includes this header), so changing a value
// makes every existing level file unreadable.
#pragma once

constexpr int CIPHER_TABLE_SIZE = 32;

constexpr int kLevel_Descramble_Table[CIPHER_TABLE_SIZE] = {
    23, 7, 91, 44, 3, 129, 58, 17, 240, 66, 12, 201, 35, 88, 150, 9,
    77, 190, 41, 5, 113, 62, 228, 19, 99, 31, 174, 54, 8, 141, 83, 27};

constexpr int kUpload_Encode_Table[CIPHER_TABLE_SIZE] = {
    5, 13, 2, 21, 8, 1, 34, 3, 55, 11, 7, 19, 4, 29, 6, 17,
    9, 23, 12, 31, 10, 14, 27, 16, 25, 15, 22, 18, 33, 20, 26, 24};
