#!/usr/bin/python3
"""Build content/fonts/NotoSansCJKsc-subset.otf from Debian's fonts-noto-cjk.

Characters kept: printable ASCII, Latin-1, general punctuation the UI uses, a fixed list of UI
words, and every CJK character found in content/ JSON files and the game/, sdk/, services/ and
app/ sources. Run it
again whenever new Chinese text is added:  tools/make_font_subset.py
(Debian's python3 is the one with fontTools, hence the shebang).
"""
import argparse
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
SCAN_EXT = {".json", ".cpp", ".h", ".hpp", ".txt", ".md"}
CJK = re.compile("[\u3000-\u303f\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]")


def scan(paths):
    found = set()
    for base in paths:
        top = os.path.join(ROOT, base)
        for dirpath, _, files in os.walk(top):
            for name in files:
                if os.path.splitext(name)[1] not in SCAN_EXT or name.endswith(".otf"):
                    continue
                try:
                    with open(os.path.join(dirpath, name), encoding="utf-8", errors="ignore") as f:
                        found.update(CJK.findall(f.read()))
                except OSError as e:
                    print(f"skip {name}: {e}", file=sys.stderr)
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
    chars |= scan(["content", "game", "sdk", "services", "app"])
    text = "".join(sorted(chars))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    cmd = ["pyftsubset", args.source, f"--font-number={sc_index(args.source)}", f"--text={text}",
           f"--output-file={args.out}", "--layout-features=kern,liga,locl,vert", "--no-hinting",
           "--desubroutinize", "--name-IDs=*", "--name-languages=*"]
    subprocess.run(cmd, check=True)
    print(f"{args.out}: {len(chars)} characters, {os.path.getsize(args.out)} bytes")


if __name__ == "__main__":
    main()
