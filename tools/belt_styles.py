"""The nine rope variants and eight reel designs, shared by the level-part generator and the
picture generator so the store pictures show exactly what the belts draw."""

ROPES = [
    # name, mesh, width, thickness, lanes, colours, lit, twist
    dict(name="Classic", mesh="Box", width=0.11, thickness=0.01, lanes=1,
         colors=["#23324F", "#23324F", "#3C5A8C"], lit=True, twist=0),
    dict(name="Candy Cane", mesh="Cylinder", width=0.1, thickness=0.1, lanes=1,
         colors=["#E8343B", "#F7F3EE"], lit=True, twist=25),
    dict(name="Sailor Rope", mesh="Capsule", width=0.1, thickness=0.1, lanes=1,
         colors=["#C89B5A", "#8E6433"], lit=True, twist=40),
    dict(name="Steel Chain", mesh="RoundedBox", width=0.1, thickness=0.03, lanes=1,
         colors=["#C9CED6", "#8C939E"], lit=True, twist=90),
    dict(name="Neon Tube", mesh="Cylinder", width=0.11, thickness=0.1, lanes=1,
         colors=["#39FF88", "#2EE6FF"], lit=False, twist=0),
    dict(name="Rainbow", mesh="Box", width=0.11, thickness=0.01, lanes=1,
         colors=["#FF4B4B", "#FF9F2E", "#FFE23B", "#4CD964", "#3FA9FF", "#9A5BFF"], lit=True, twist=0),
    dict(name="Racing Checks", mesh="Box", width=0.11, thickness=0.01, lanes=2,
         colors=["#151515", "#F5D000"], lit=True, twist=0),
    dict(name="Camo", mesh="Box", width=0.11, thickness=0.01, lanes=1,
         colors=["#4B5D2E", "#6E7B3A", "#3A3325", "#8A8A55"], lit=True, twist=0),
    dict(name="Bubblegum Neon", mesh="Box", width=0.11, thickness=0.01, lanes=1,
         colors=["#FF5FC8", "#FFD1F0"], lit=False, twist=0),
]

# Reel skins 1..8 (reel 0 is "no reel").
REELS = [
    dict(name="Red Classic", rim="#D7263D", face="#F4F1EA", hub="#2B2E36", pattern="spokes", n=5),
    dict(name="Ocean Star", rim="#1B6CA8", face="#BFE3FF", hub="#FFD23F", pattern="star", n=5),
    dict(name="Gold Rush", rim="#C9971C", face="#FFE08A", hub="#7A5A10", pattern="spokes", n=8),
    dict(name="Lime Swirl", rim="#3C9D3C", face="#D8F5C3", hub="#1F5E1F", pattern="swirl", n=3),
    dict(name="Sweet Dots", rim="#E04C9B", face="#FFD6EC", hub="#8E1F5B", pattern="dots", n=6),
    dict(name="Violet Rings", rim="#6A3FC1", face="#E4D9FF", hub="#2D1766", pattern="rings", n=3),
    dict(name="Sunny Smile", rim="#FF8A1F", face="#FFE9A8", hub="#FF8A1F", pattern="smile", n=0),
    dict(name="Thunder", rim="#1FB5C9", face="#D3F8FF", hub="#FFE600", pattern="bolt", n=0),
]


def rgb(hexcolor):
    h = hexcolor.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
