#!/usr/bin/python3
"""Build content/fonts/NotoSansCJKsc-subset.otf from Debian's fonts-noto-cjk.

Characters kept: printable ASCII, Latin-1, general punctuation the UI uses, a fixed list of UI
words, and every character of every string the game can show: the string values of the content/
JSON files and the string and character literals of the game/, sdk/, services/ and app/ sources
(their tests left out). The font test (game/ui/tests/shown_text_font_test.cpp) reads the same
strings and fails the build when one has a character the shipped font lacks, so run this again
whenever new text is added:  tools/make_font_subset.py
(Debian's python3 is the one with fontTools, hence the shebang).
"""
import argparse
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
FIXED = ("关卡 完成 失败 关卡失败 关卡完成 加载中 下一关 重试 跳过 商店 继续 领取 免费 等待 广告 暂无 获取 "
         "开始 设置 确定 取消 关闭 返回 恭喜 奖励 礼物 解锁 已解锁 观看 视频 皮肤 绳子 卷轴 高级 "
         "声音 音乐 震动 隐私 政策 同意 拒绝 网络 错误 请稍后 再试 评价 我们 不再 提醒 购买 恢复 "
         "新 级 第 关 个 秒 分 金币 钻石 胜利 失误 再来 一次 提示 教程 拖动 安全带 扣 点击 这里 "
         "满 进度 打开 准备 就绪 没有 可用 稍等 正在 全部 选择 使用 已 装备 零一二三四五六七八九十百千万")
CODE_DIRS = ["game", "sdk", "services", "app"]
CODE_EXT = {".cpp", ".h", ".hpp"}
RAW_OPEN = re.compile(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(')


def in_number(src, i):
    """True when the quote at `i` is a digit separator (1'000), not a character literal (u8'a')."""
    j = i
    while j > 0 and (src[j - 1].isalnum() or src[j - 1] in "_."):
        j -= 1
    return j < i and src[j].isdigit()


def literals(src):
    """The text of every string and character literal of a C++ source, comments skipped. Escapes
    are left out (the game writes its texts as UTF-8, not as escapes)."""
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        m = RAW_OPEN.match(src, i)
        if m and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            end = ")" + m.group(1) + '"'
            j = src.find(end, m.end())
            j = n if j < 0 else j
            out.append(src[m.end():j])
            i = j + len(end)
            continue
        c = src[i]
        if c == '"' or (c == "'" and not in_number(src, i)):
            j, buf = i + 1, []
            while j < n and src[j] != c and src[j] != "\n":
                if src[j] == "\\":
                    j += 2
                    continue
                buf.append(src[j])
                j += 1
            out.append("".join(buf))
            i = j + 1
            continue
        i += 1
    return out


def json_strings(value, out):
    if isinstance(value, str):
        out.append(value)
    elif isinstance(value, list):
        for v in value:
            json_strings(v, out)
    elif isinstance(value, dict):
        for v in value.values():
            json_strings(v, out)


def shown_strings():
    """Every string the game can show: content JSON string values and code literals."""
    found = []
    for dirpath, _, files in os.walk(os.path.join(ROOT, "content")):
        for name in files:
            if name.endswith(".json"):
                path = os.path.join(dirpath, name)
                try:
                    with open(path, encoding="utf-8") as f:
                        json_strings(json.load(f), found)
                except (OSError, ValueError) as e:
                    raise SystemExit(f"{path}: {e}")
    for base in CODE_DIRS:
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, base)):
            dirs[:] = [d for d in dirs if d != "tests"]
            for name in files:
                if os.path.splitext(name)[1] in CODE_EXT:
                    with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                        found += literals(f.read())
    return found


def sc_index(path):
    """Index of the Simplified Chinese (non-mono) face in a font collection."""
    from fontTools.ttLib import TTCollection
    for i, font in enumerate(TTCollection(path, lazy=True).fonts):
        family = font["name"].getDebugName(1) or ""
        if "Sans CJK SC" in family and "Mono" not in family:
            return i
    raise SystemExit(f"no Simplified Chinese face in {path}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", default=SOURCE)
    ap.add_argument("--out", default=os.path.join(ROOT, "content/fonts/NotoSansCJKsc-subset.otf"))
    args = ap.parse_args()
    chars = set(chr(c) for c in range(0x20, 0x7F)) | set(chr(c) for c in range(0xA0, 0x100))
    chars |= set("\u2026\u2013\u2014\u2018\u2019\u201c\u201d\u00b7\u3001\u3002\uff01\uff1f\uff0c\uff1a\u25a1\u20ac\u2122\u2190\u2192\u2191\u2193\u2605\u2606")
    chars |= set(FIXED.replace(" ", ""))
    chars |= {c for text in shown_strings() for c in text if c >= " "}
    text = "".join(sorted(chars))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    cmd = ["pyftsubset", args.source, f"--font-number={sc_index(args.source)}", f"--text={text}",
           f"--output-file={args.out}", "--layout-features=kern,liga,locl,vert", "--no-hinting",
           "--desubroutinize", "--name-IDs=*", "--name-languages=*"]
    subprocess.run(cmd, check=True)
    print(f"{args.out}: {len(chars)} characters, {os.path.getsize(args.out)} bytes")


if __name__ == "__main__":
    main()
